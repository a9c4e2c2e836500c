// The kitchen alarm and the notification sound: a short single beep, and a
// three-beep cycle repeated with a pause for as long as the alarm is on. At
// most one beep loop exists at a time, whatever the order of racing starts
// and stops: a loop that finds the alarm off marks itself gone and then looks
// once more, carrying on if a start came in between.
#pragma once

#include <chrono>
#include <memory>

#include "common/result.hpp"
#include "host/alarm_state.hpp"
#include "platform/beeper.hpp"

namespace cvl {

class Runtime;

// 800 Hz for 200 ms.
const BeepPattern& notification_beep();
// 1100 Hz 400 ms, pause 120 ms, 900 Hz 400 ms, pause 120 ms, 1100 Hz 500 ms.
const BeepPattern& alarm_cycle_beep();

// Plays the notification beep; "Failed to play sound" when it did not sound.
Status play_notification_sound(Beeper& beeper);

struct AlarmTiming {
  std::chrono::milliseconds pause{1200};  // after each cycle
};

// Switches the alarm on; starts the beep loop on `runtime` when none exists.
// Returns at once.
void start_kitchen_alarm(const AlarmState& alarm, Runtime& runtime, std::shared_ptr<Beeper> beeper,
                         AlarmTiming timing = {});
// Switches the alarm off; the cycle that plays is not cut short.
void stop_kitchen_alarm(const AlarmState& alarm);

}  // namespace cvl
