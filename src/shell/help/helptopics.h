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
    ReadForm = 1030,
    CheckAllEngines = 1031,
    Exchange = 1032,
    CopyAsCurl = 1033,
    FormCharset = 1034,
    OpenAddPageFirst = 1035,
    FreshFields = 1036,
};

inline constexpr std::array<HelpTopic, 16> AllHelpTopics{
    HelpTopic::ExtraFields,     HelpTopic::Categories,      HelpTopic::EngineName,
    HelpTopic::Fields,          HelpTopic::Method,          HelpTopic::Viewer,
    HelpTopic::SiteBox,         HelpTopic::AddUrl,          HelpTopic::FormAction,
    HelpTopic::ReadForm,        HelpTopic::CheckAllEngines, HelpTopic::Exchange,
    HelpTopic::CopyAsCurl,      HelpTopic::FormCharset,     HelpTopic::OpenAddPageFirst,
    HelpTopic::FreshFields};

constexpr int contextNumber(HelpTopic topic) {
    return static_cast<int>(topic);
}
