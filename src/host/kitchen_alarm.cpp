#include "host/kitchen_alarm.hpp"

#include <boost/asio/steady_timer.hpp>

#include "common/log.hpp"
#include "common/runtime.hpp"

namespace cvl {

namespace {

struct AlarmLoop : std::enable_shared_from_this<AlarmLoop> {
  AlarmState alarm;
  Runtime* runtime = nullptr;
  std::shared_ptr<Beeper> beeper;
  AlarmTiming timing;
  bool refused = false;  // the last post was refused; only the first such is logged

  // Top of a cycle: beep while the alarm is on, else leave.
  void cycle() {
    if (!alarm.running->load()) {
      leave();
      return;
    }
    auto self = shared_from_this();
    auto not_taken = runtime->post_blocking([self] {
      self->beeper->play(alarm_cycle_beep());  // a failed beep keeps the rhythm
      self->after_pause();
    });
    if (!not_taken) {
      refused = false;
      return;
    }
    refused_now(*not_taken);
  }

  // No thread could take the beep (the system's thread limit): the alarm
  // keeps its rhythm and beeps again once a thread can be had, rather than
  // leaving its loop for dead while the flag says it beeps.
  void refused_now(const std::string& cause) {
    if (!refused) log_err("⚠️ kitchen alarm beep not started (" + cause + "), trying again");
    refused = true;
    after_pause();
  }

  void after_pause() {
    auto self = shared_from_this();
    auto timer = std::make_shared<boost::asio::steady_timer>(runtime->io(), timing.pause);
    timer->async_wait([self, timer](const boost::system::error_code&) { self->cycle(); });
  }

  void leave() {
    alarm.loop_alive->store(false);
    // A start that came after the flag was read but before the line above
    // found the loop still alive and left the beeping to it.
    bool expected = false;
    if (alarm.running->load() && alarm.loop_alive->compare_exchange_strong(expected, true)) cycle();
  }
};

}  // namespace

const BeepPattern& notification_beep() {
  static const BeepPattern p = {{800, 200}};
  return p;
}

const BeepPattern& alarm_cycle_beep() {
  static const BeepPattern p = {{1100, 400}, {0, 120}, {900, 400}, {0, 120}, {1100, 500}};
  return p;
}

Status play_notification_sound(Beeper& beeper) {
  if (!beeper.play(notification_beep())) return error("Failed to play sound");
  return ok_status();
}

void start_kitchen_alarm(const AlarmState& alarm, Runtime& runtime, std::shared_ptr<Beeper> beeper,
                         AlarmTiming timing) {
  alarm.running->store(true);
  bool expected = false;
  if (!alarm.loop_alive->compare_exchange_strong(expected, true)) return;  // a loop already beeps
  auto loop = std::make_shared<AlarmLoop>();
  loop->alarm = alarm;
  loop->runtime = &runtime;
  loop->beeper = std::move(beeper);
  loop->timing = timing;
  if (auto not_taken = runtime.post_task([loop] { loop->cycle(); })) loop->refused_now(*not_taken);
}

void stop_kitchen_alarm(const AlarmState& alarm) { alarm.running->store(false); }

}  // namespace cvl
