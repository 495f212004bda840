#pragma once
// The help topics: each has a page of its own, found by its context number.

#include <array>

enum class HelpTopic {
    ExtraFields = 1000,
    Categories = 1003,
    EngineName = 1007,
    Fields = 1010,
    Method = 1012,
    Viewer = 1017,
    SiteBox = 1019,
    AddUrl = 1026,
    FormAction = 1027,
    LoadEngine = 1027, // the Load Engine Data dialog shares the form action's page
};

inline constexpr std::array<HelpTopic, 9> AllHelpTopics{
    HelpTopic::ExtraFields, HelpTopic::Categories, HelpTopic::EngineName,
    HelpTopic::Fields,      HelpTopic::Method,     HelpTopic::Viewer,
    HelpTopic::SiteBox,     HelpTopic::AddUrl,     HelpTopic::FormAction};

constexpr int contextNumber(HelpTopic topic) {
    return static_cast<int>(topic);
}
