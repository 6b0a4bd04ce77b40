// The XML reader's cost by document size and nesting depth, for
// tools/bench/xml-reader: time per byte for growing documents, and the peak
// stack a reading takes for growing depth (measured by painting the stack of
// a thread of its own and finding the deepest byte changed).
#include <pthread.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/xml/minimal_xml.h"

namespace {

// 64 MiB, painted in full for each measurement.
constexpr std::size_t kStackSize = 64u << 20;
constexpr unsigned char kPaint = 0xA5;

struct StackRun {
  const std::string* text;
  bool tree;
};

void* readOnThread(void* argument) {
  auto* run = static_cast<StackRun*>(argument);
  // The tree is destroyed before this function returns, so the stack needed for releasing it is
  // measured too.
  XmlTree tree = parseXmlTree(*run->text);
  run->tree = tree != nullptr;
  return nullptr;
}

// Bytes of stack a reading of `text` used.
std::size_t peakStack(const std::string& text, bool& tree) {
  std::vector<unsigned char> stack(kStackSize, kPaint);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, stack.data(), stack.size());
  StackRun run{&text, false};
  pthread_t thread;
  pthread_create(&thread, &attributes, readOnThread, &run);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  tree = run.tree;
  // The stack grows downwards from the high end of the buffer, so the paint still intact is
  // counted from the low end. The result includes what the thread itself needs, not just the
  // reader.
  std::size_t untouched = 0;
  while (untouched < stack.size() && stack[untouched] == kPaint) ++untouched;
  return stack.size() - untouched;
}

std::string wide(std::size_t elements) {
  std::string text = "<qpkVersions>";
  // The ids cycle from 1.1.0 to 1.90.0, so an element takes 72 or 73 bytes and the document grows
  // in step with `elements`.
  for (std::size_t i = 0; i < elements; ++i) {
    text += "<family id=\"1." + std::to_string(i % 90 + 1) +
            ".0\"><baselineVersion>1.8.0_391</baselineVersion></family>";
  }
  return text + "</qpkVersions>";
}

// The innermost element holds a text node, so at the cap the reader also goes one level further
// for the text.
std::string deep(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "<d a=\"1\">";
  text += "x";
  for (std::size_t i = 0; i < depth; ++i) text += "</d>";
  return text;
}

double secondsToRead(const std::string& text, int rounds) {
  parseXmlTree(text);  // warm-up: the allocator's memory is touched once
  const auto start = std::chrono::steady_clock::now();
  // Each round ends the life of its tree, so the time covers reading and releasing.
  for (int i = 0; i < rounds; ++i) {
    XmlTree tree = parseXmlTree(text);
    if (!tree) std::puts("no tree");
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

}  // namespace

int main() {
  std::printf("size: time per byte relative to the smallest document (1.00 = linear)\n");
  std::printf("%12s %12s %14s %10s\n", "bytes", "MB/s", "ns per byte", "ratio");
  double base = 0;
  for (std::size_t elements : {100u, 1000u, 10000u, 100000u}) {
    const std::string text = wide(elements);
    // Reads about 50 MB per row, whatever the document's size: 100 elements make 7309 bytes and
    // 6843 rounds, 100000 make 7290019 bytes and 9 rounds. The 3 added keeps a minimum for large
    // documents.
    const int rounds = static_cast<int>(50000000 / text.size()) + 3;
    const double seconds = secondsToRead(text, rounds);
    const double perByte = seconds * 1e9 / static_cast<double>(text.size());
    // The first row becomes the reference, so the smallest document must come first in the list.
    if (base == 0) base = perByte;
    std::printf("%12zu %12.1f %14.2f %10.2f\n", text.size(), text.size() / seconds / 1e6, perByte,
                perByte / base);
  }
  std::printf("\ndepth: peak stack of one reading (cap %zu; deeper documents give no tree)\n",
              kMaxXmlDepth);
  std::printf("%10s %12s %8s %12s\n", "depth", "stack bytes", "tree", "vs depth 64");
  // Stays 0 until the row for depth 64 has been measured; the rows before it print "-" in the last
  // column.
  std::size_t atCap = 0;
  for (std::size_t depth : {8u, 16u, 32u, 64u, 65u, 1000u, 100000u, 1000000u}) {
    bool tree = false;
    const std::size_t used = peakStack(deep(depth), tree);
    if (depth == kMaxXmlDepth) atCap = used;
    // The ratio is cut to four characters, not rounded. Its temporary string lives until printf
    // returns, so passing c_str() is valid.
    std::printf(
        "%10zu %12zu %8s %12s\n", depth, used, tree ? "yes" : "no",
        atCap != 0 ? std::to_string(static_cast<double>(used) / atCap).substr(0, 4).c_str() : "-");
  }
  return 0;
}
