// The transfer light: its states, what it tells assistive tools, and its blinking.
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "shell/statusled.h"

namespace {

using State = StatusLed::State;

// An upper limit that is used up just on failure, since qWaitFor returns as soon as its condition
// holds.
constexpr int WaitMs = 10000;
constexpr int FastBlinkMs = 15;

// Colours are compared as text such as "0,255,0", which reads well in failure messages and leaves
// out the alpha value.
std::string describe(const QColor& color) {
    return QStringLiteral("%1,%2,%3")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .toStdString();
}

TEST(StatusLed, StartsOffWithTheUsualSettings) {
    StatusLed led;

    EXPECT_EQ(led.state(), State::Off);
    EXPECT_FALSE(led.isLit());
    EXPECT_EQ(describe(led.shownColor()), "192,192,192");
    EXPECT_EQ(describe(led.trueColor()), "0,255,0");
    EXPECT_TRUE(led.blink());
    EXPECT_EQ(led.interval(), 1000);
    EXPECT_EQ(led.accessibleName(), "Transfer light");
    EXPECT_EQ(led.accessibleDescription(), "off");
}

TEST(StatusLed, PaintsTheColourItShows) {
    StatusLed led;
    // With blinking on, the light could change between the grab and the call to shownColor(), and
    // the two would disagree.
    led.setBlink(false);
    for (const State state : {State::Off, State::Sending, State::Failed}) {
        led.setState(state);
        const QImage picture = led.grab().toImage();
        // The size is taken from the grabbed image, so this stays the centre on screens with a
        // higher pixel ratio.
        const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        EXPECT_EQ(describe(centre), describe(led.shownColor())) << int(state);
    }
}

struct Transition {
    State from;
    State to;
};

void PrintTo(const Transition& t, std::ostream* out) {
    // Indexed by the numeric value of the state, so the order must match the enumerators: Off 0,
    // Sending 1, Failed 2.
    const char* names[] = {"Off", "Sending", "Failed"};
    *out << names[int(t.from)] << " to " << names[int(t.to)];
}

struct Expected {
    bool lit;
    const char* colour;
    const char* description;
    bool blinks;
};

// Describes the light right after setState. For Sending that is the lit half of the blink,
// whatever was showing before.
Expected expectedFor(State state) {
    switch (state) {
    case State::Off:
        return {false, "192,192,192", "off", false};
    case State::Sending:
        return {true, "0,255,0", "sending", true};
    case State::Failed:
        return {true, "255,0,0", "failed", false};
    }
    return {};
}

class StatusLedTransition : public testing::TestWithParam<Transition> {};

TEST_P(StatusLedTransition, TheNewStateShowsAtOnceAndBlinksOnlyWhileSending) {
    StatusLed led;
    led.setInterval(FastBlinkMs);
    led.setState(GetParam().from);
    // Starting from the dark half makes Sending to Sending a real check: the light must come on at
    // once and not wait for the next blink.
    if (GetParam().from == State::Sending) // leave it in the dark half of a blink
        ASSERT_TRUE(QTest::qWaitFor([&] { return !led.isLit(); }, WaitMs));

    led.setState(GetParam().to);

    const Expected expected = expectedFor(GetParam().to);
    EXPECT_EQ(led.state(), GetParam().to);
    EXPECT_EQ(led.isLit(), expected.lit);
    EXPECT_EQ(describe(led.shownColor()), expected.colour);
    EXPECT_EQ(led.accessibleDescription(), expected.description);
    if (expected.blinks) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !led.isLit(); }, WaitMs));
        EXPECT_EQ(describe(led.shownColor()), "192,192,192");
        EXPECT_TRUE(QTest::qWaitFor([&] { return led.isLit(); }, WaitMs));
        EXPECT_EQ(describe(led.shownColor()), "0,255,0");
    } else {
        // Many blink intervals pass without a change.
        QSignalSpy changes(&led, &StatusLed::litChanged);
        // wait() returns false when no signal arrives in time. Here that is 20 * 15 = 300 ms, long
        // enough for a blink left running from Sending to show up.
        EXPECT_FALSE(changes.wait(20 * FastBlinkMs));
        EXPECT_EQ(led.isLit(), expected.lit);
    }
}

// All nine pairs of the three states, including each state set again.
INSTANTIATE_TEST_SUITE_P(States, StatusLedTransition,
                         testing::Values(Transition{State::Off, State::Sending},
                                         Transition{State::Off, State::Failed},
                                         Transition{State::Off, State::Off},
                                         Transition{State::Sending, State::Off},
                                         Transition{State::Sending, State::Failed},
                                         Transition{State::Sending, State::Sending},
                                         Transition{State::Failed, State::Off},
                                         Transition{State::Failed, State::Sending},
                                         Transition{State::Failed, State::Failed}));

} // namespace
