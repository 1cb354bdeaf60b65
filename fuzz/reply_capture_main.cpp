// Runs the reply target over inputs and writes the line of every run into
// one capture, for the dissector to read under tshark: the inputs named on
// the command line (files and folders), then variations of them until
// `--count` runs are done. Usage: reply_capture OUT.pcapng [--count N] INPUT...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "link/capture/capture_tap.h"
#include "link/capture/pcapng_blocks.h"
#include "link/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern volmar::LineTap* g_reply_tap;

namespace {

std::vector<uint8_t> ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A variation of an input as a fuzzer makes them: bytes changed, 0xAA put
// in, cut short, or a piece of another input spliced in.
std::vector<uint8_t> Vary(const std::vector<std::vector<uint8_t>>& inputs, std::mt19937& random) {
  std::vector<uint8_t> input = inputs[random() % inputs.size()];
  const int changes = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < changes; ++i) {
    const size_t at = input.empty() ? 0 : random() % input.size();
    switch (random() % 5) {
      case 0:
        if (!input.empty()) input[at] = static_cast<uint8_t>(random());
        break;
      case 1:
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), 0xAA);
        break;
      case 2:
        input.resize(at);
        break;
      case 3:
        if (!input.empty()) input[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        break;
      default: {
        const std::vector<uint8_t>& other = inputs[random() % inputs.size()];
        if (other.empty()) break;
        const size_t from = random() % other.size();
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at),
                     other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
        break;
      }
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT.pcapng [--count N] INPUT...\n", argv[0]);
    return 2;
  }
  size_t count = 0;
  std::vector<std::vector<uint8_t>> inputs;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
      count = std::stoul(argv[++i]);
      continue;
    }
    std::vector<fs::path> paths;
    if (fs::is_directory(argv[i])) {
      for (const fs::directory_entry& entry : fs::directory_iterator(argv[i]))
        if (entry.is_regular_file()) paths.push_back(entry.path());
      std::sort(paths.begin(), paths.end());
    } else if (fs::is_regular_file(argv[i])) {
      paths.emplace_back(argv[i]);
    } else {
      std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
      return 1;
    }
    std::transform(paths.begin(), paths.end(), std::back_inserter(inputs), ReadWhole);
  }
  if (inputs.empty()) return 1;

  volmar::VirtualClock clock;
  volmar::capture::CaptureTap tap(
      clock, 0,
      std::make_unique<volmar::capture::CaptureOutput>(
          argv[1], volmar::capture::Rotation{},
          volmar::capture::FileStart("reply_capture", "com1:", "com2:")));
  g_reply_tap = &tap;
  std::mt19937 random(30);
  size_t runs = 0;
  for (const std::vector<uint8_t>& input : inputs) {
    LLVMFuzzerTestOneInput(input.data(), input.size());
    clock.AdvanceUs(1000);
    ++runs;
  }
  for (; runs < count; ++runs) {
    const std::vector<uint8_t> input = Vary(inputs, random);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    clock.AdvanceUs(1000);
  }
  if (!tap.output().ok()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(tap.output().error()));
    return 1;
  }
  std::printf("%zu inputs written to %s\n", runs, argv[1]);
  return 0;
}
