// The wiring self-test: a short series of patterns sent to the module, each of which a
// correctly wired module shows in a known way, and which a cable with one fault (a data line
// stuck or two swapped, the pulse or select line stuck or swapped with another control line)
// shows in a way of its own. Each pattern has a caption for the person looking at the module:
// what it should show, and what each fault that first shows itself there looks like.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/display_buffer.h"
#include "platform/cable_fault.h"
#include "platform/clock.h"
#include "platform/port_io.h"

namespace lumeroth::wire {

// Raw port writes to the module: the data register, and the control register by its logical
// value (written XOR 5), with any control line as the strobe. The self-test needs this:
// some patterns drive the lines the link otherwise leaves alone.
class WireWriter {
 public:
  WireWriter(PortIO& port, std::int32_t base) : port_(port), base_(base) {}

  void Data(std::uint8_t value);
  void Control(std::uint8_t logical);
  // One byte as the link carries it: control (idle), data, control (idle | strobe), control
  // (idle). `idle` holds the select bit and any other line held for the whole transfer.
  void Transfer(std::uint8_t byte, std::uint8_t idle, std::uint8_t strobe);
  void Command(std::uint8_t byte);
  void DataByte(std::uint8_t byte);

 private:
  PortIO& port_;
  std::int32_t base_;
};

// What a person sees on the module: dark, or its lit dots at a brightness.
struct ModuleView {
  bool on = false;
  int brightness = 0;  // 0..15; 0 while dark
  PixelBuffer dots;    // nothing while dark
  friend bool operator==(const ModuleView&, const ModuleView&) = default;
};

// What a person sees of a module with this state: dark when it is off or lights no dot.
ModuleView Seen(bool on, int brightness, const PixelBuffer& dots);

// What a module shows after each pattern, through a cable with `faults` (none: a correct one).
// With `probes`, the patterns include the swap probes (below).
std::vector<ModuleView> SimulateSelfTest(const std::vector<CableFault>& faults,
                                         bool probes = false);

// `seen` in words, against what a correctly wired module shows (`expected`): "dark",
// "nothing lit", "only rows 0-2, 4-7 of each band of eight", "brightness 10", ...
std::string DescribeView(const ModuleView& seen, const ModuleView& expected);

// One picture that a fault can give in a pattern, and the faults that give it there.
struct Symptom {
  std::string seen;
  std::vector<CableFault> faults;
};

struct SelfTestPattern {
  std::string title;              // "All dots on"
  std::string shows;              // what a correctly wired module shows
  std::vector<Symptom> symptoms;  // every other picture a single fault gives here
};

// The patterns in the order they are shown, their symptoms worked out on the virtual display
// behind every single fault. The fault is the one that every symptom seen names and that no
// pattern which looked right names.
// With `probes`, 20 more before the switch-off: for each data swap under which no other pattern
// lights a dot, the patterns sent with those two lines swapped. A correctly wired module then
// gets command bytes outside the set the programs send, which is why they are asked for.
const std::vector<SelfTestPattern>& SelfTestPatterns(bool probes = false);

// The pattern's caption for standard output: its number and title, what it should show, and
// its symptoms.
std::string Caption(std::size_t index, bool probes = false);

// Sends pattern `index` (the first one initialises the module; `clock` makes its 1 ms pause).
// Port failures pass to the caller.
void SendSelfTestPattern(std::size_t index, PortIO& port, std::int32_t base, Clock& clock,
                         bool probes = false);

// The line walk, for a module that lights nothing: each line of the cable held high alone in
// turn (D0..D7, select, C0, C1, then the pulse, with 0x40 placed so the module takes a
// brightness command), for a meter or an LED on the module's pins; then every line low.
std::size_t LineWalkSteps();
void SendLineWalkStep(std::size_t index, PortIO& port, std::int32_t base);
std::string LineWalkCaption(std::size_t index);

// The switch-off that ends the self-test (0x20, 0x00), as the programs end.
void SendSwitchOff(PortIO& port, std::int32_t base);

}  // namespace lumeroth::wire
