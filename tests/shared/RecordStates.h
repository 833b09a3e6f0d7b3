// States of an in-place rewrite, made by the rewrite's own steps on a text in memory: what a
// kill leaves once some steps are done and some bytes of the next one's writes are written.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "config/Record.h"

namespace record_states {

using namespace tarvelle::record;

// Where a step's bytes go, as the file system would be asked.
struct Event {
  bool cut;
  std::uint64_t at;
  std::string bytes;
};
struct Recorder : Sink {
  std::vector<Event> events;
  bool Write(std::uint64_t at, std::string_view bytes) override {
    events.push_back({false, at, std::string(bytes)});
    return true;
  }
  bool Cut(std::uint64_t size) override {
    events.push_back({true, size, {}});
    return true;
  }
  bool Flush() override { return true; }
};

// The first `bytes` of the event applied to the file.
inline void Apply(std::string& file, const Event& e, std::size_t bytes) {
  if (e.cut) return file.resize(e.at);
  if (file.size() < e.at + bytes) file.resize(e.at + bytes, '\0');
  file.replace(e.at, bytes, e.bytes, 0, bytes);
}

// The rewrite of `before` into `after`, from their first difference to their last, as the
// press's edit tells it. Both must outlive it.
inline Rewrite PlanOf(const std::string& before, const std::string& after) {
  const std::size_t begin = FirstDifference(before, after);
  std::size_t same = 0;
  while (same < before.size() - begin && same < after.size() - begin &&
         before[before.size() - 1 - same] == after[after.size() - 1 - same])
    ++same;
  return Plan(before, begin, before.size() - same, std::string_view(after).substr(begin, after.size() - same - begin));
}

// The file killed during `op` once `bytes` of its writes are written (all: npos; a cut counts
// as one): the rewrite's steps before it done, and for a step of the undoing, the rewrite up to
// its cut.
inline std::string KilledDuring(const std::string& before, const std::string& after, Op op,
                                std::size_t bytes = std::string::npos) {
  const Rewrite r = PlanOf(before, after);
  std::vector<Op> steps;
  for (Op step : kRewrite) {
    const bool undoing = op == Op::Restore || op == Op::CutBack;
    if (step == op || (undoing && step == Op::Cut)) break;
    steps.push_back(step);
  }
  std::string file = before;
  const auto perform = [&](Op step, std::size_t upTo) {
    Recorder recorder;
    Perform(r, step, recorder);
    for (std::size_t i = 0; i < recorder.events.size() && upTo > 0; ++i) {
      const Event& e = recorder.events[i];
      // The record's first write, its pad and header line, is whole or not there.
      if (step == Op::Append && i == 0 && upTo < e.bytes.size()) break;
      const std::size_t now = e.cut ? 0 : std::min(upTo, e.bytes.size());
      Apply(file, e, now);
      upTo -= e.cut ? 1 : now;
    }
  };
  for (Op step : steps) perform(step, std::string::npos);
  if (op == Op::CutBack) perform(Op::Restore, std::string::npos);
  perform(op, bytes);
  return file;
}

}  // namespace record_states
