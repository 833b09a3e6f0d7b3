// Fuzz target for what reads the record a killed press left: any file a press or a reading may
// meet. Whatever it holds, what is recovered must be the old text the record proves (its size
// and hash), carry no line of a record, come back the same when recovered again, and be what the
// steps of the undoing leave on the disk. Half the inputs are real records, cut and damaged.
//
// Built by CMake as a plain program, which runs a bounded pseudo-random search (`--short`, in
// the tests) or the files it is given; with clang's libFuzzer (-fsanitize=fuzzer
// -DTARVELLE_LIBFUZZER) the same entry point is searched by coverage.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "../shared/RecordStates.h"
#include "config/Record.h"

namespace {

using namespace tarvelle::record;

[[noreturn]] void Fail(const char* what, std::string_view input) {
  std::fprintf(stderr, "RecordFuzz: %s, on %zu bytes\n", what, input.size());
  std::abort();
}

// How many inputs found nothing, a record to undo, one to cut off, strays.
long seen[4] = {};

void Check(std::string_view content) {
  const std::string recovered = Recovered(std::string(content));
  if (HasRecordLines(recovered)) Fail("a record's line was left", content);
  if (Recovered(recovered) != recovered) Fail("recovered twice, it changed again", content);
  if (LegacyMarkAt(content)) return;  // cut first; the rest is checked on what is left
  const Found found = Find(content);
  ++seen[static_cast<int>(found.left)];
  if (found.left != Left::Undo && found.left != Left::CutOff) return;
  Rewrite undo;
  undo.header = found.header;
  undo.saved = found.saved;
  record_states::Recorder recorder;
  if (found.left == Left::Undo) Perform(undo, Op::Restore, recorder);
  Perform(undo, Op::CutBack, recorder);
  std::string file(content);
  for (const record_states::Event& e : recorder.events) record_states::Apply(file, e, e.bytes.size());
  if (file.size() != found.header.oldSize || Hash(file) != found.header.oldHash)
    Fail("the undoing left a text the record does not prove", content);
  if (!HasRecordLines(file) && file != recovered) Fail("the disk and a reading disagree", content);
}

// The input as a real rewrite's state: its first bytes pick the step, how far into it, and two
// bytes to damage; the rest is the old text, and the new one is it with a run replaced.
void CheckState(std::string_view input) {
  if (input.size() < 8) return;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
  const std::string before(input.substr(8));
  std::string after = before;
  const std::size_t at = before.empty() ? 0 : byte(0) * 7 % (before.size() + 1);
  after.replace(at, std::min<std::size_t>(byte(1) % 9, before.size() - at), std::string(byte(2) % 13, 'x'));
  const Op ops[] = {Op::Append, Op::Overwrite, Op::Cut, Op::Restore, Op::CutBack};
  std::string state = record_states::KilledDuring(before, after, ops[byte(3) % 5], byte(4) * 3u);
  for (std::size_t i : {std::size_t{5}, std::size_t{6}})
    if (!state.empty() && byte(i) % 3 == 0) state[byte(i) * 131u % state.size()] ^= static_cast<char>(byte(7) | 1);
  Check(state);
}

std::uint64_t Next(std::uint64_t& s) {
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  return s;
}

// Profile-like texts of tokens, some of them the record's own.
std::string RandomInput(std::uint64_t& s) {
  static const char* const tokens[] = {"[setup]", "\r\n", "\n", "\r", "wm=6", "grmf=67", ";", "~", "~n", "\0",
                                       ";tarvelle:", ";tarvelle-record 1", ";tarvelle-end ", "\xFF\xFE", "=", "x"};
  std::string out;
  for (int i = 0, n = static_cast<int>(Next(s) % 40); i < n; ++i) {
    const char* token = tokens[Next(s) % (sizeof tokens / sizeof tokens[0])];
    out += *token ? std::string(token) : std::string(1, '\0');
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Check(input);
  CheckState(input);
  return 0;
}

#ifndef TARVELLE_LIBFUZZER
int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--short") {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int round = 0; round < 200000; ++round) {
      std::string input = std::string(8, '\0') + RandomInput(state);
      for (std::size_t i = 0; i < 8; ++i) input[i] = static_cast<char>(Next(state));
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    std::printf("RecordFuzz: 200000 inputs, every check held: %ld without a record, %ld undone, %ld cut off, %ld "
                "with strays\n",
                seen[0], seen[1], seen[2], seen[3]);
    if (seen[1] == 0 || seen[2] == 0 || seen[3] == 0) Fail("the inputs never reached every kind of record", "");
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  }
  return 0;
}
#endif
