// The decoder against the reference it was made faster from: streams of port writes shaped
// like the link's, with every kind of fault mixed in, and the driver's own frames, must leave
// both with the same picture, state, bytes and violations, write by write, whether the bytes
// come one write at a time or whole.
#include "tests/virtual_display/reference_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "display/noritake_vfd.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_message_boxes.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth {
namespace {

constexpr std::int32_t kBase = 0x378;

// Hands every write to both decoders and stops at the first write after which they differ. A
// byte handed over whole goes to the decoder whole, and to the reference as its four writes.
class Tee : public PortIO {
 public:
  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override {
    decoder.DlPortWritePortUshort(port, value);
    reference.DlPortWritePortUshort(port, value);
    Compare();
  }
  bool WriteByteTransfer(std::int32_t base, std::uint16_t idle, std::uint16_t byte,
                         std::uint16_t pulse) override {
    EXPECT_TRUE(decoder.WriteByteTransfer(base, idle, byte, pulse));
    reference::WriteFourWrites(reference, base, idle, byte, pulse);
    Compare();
    return true;
  }
  void Compare() {
    if (difference.empty()) {
      difference = reference::Difference(decoder, reference, false);
      if (!difference.empty()) firstDifferentWrite = decoder.PortWrites();
    }
  }
  std::string Whole() const {
    return difference.empty() ? reference::Difference(decoder, reference, true) : difference;
  }

  VirtualDisplay decoder{kBase};
  reference::ReferenceDecoder reference{kBase};
  std::string difference;
  std::size_t firstDifferentWrite = 0;
};

// A byte carried as the link carries it, unless `fault` says which of its four writes to spoil
// and how; now and then handed over whole, spoilt or not.
void SendByte(Tee& tee, std::mt19937& random, bool data, std::uint8_t byte, int fault) {
  const std::uint16_t idle = data ? 0x0D : 0x05;
  const std::uint16_t pulse = data ? 0x09 : 0x01;
  struct Write {
    std::int32_t port;
    std::uint16_t value;
  };
  Write writes[] = {{kBase + 2, idle}, {kBase, byte}, {kBase + 2, pulse}, {kBase + 2, idle}};
  std::uniform_int_distribution<int> which(0, 3);
  Write& spoilt = writes[which(random)];
  bool dropped = false;
  switch (fault) {
    case 0:
      break;
    case 1:  // any low byte
      spoilt.value = static_cast<std::uint8_t>(random());
      break;
    case 2:  // a high byte
      spoilt.value = static_cast<std::uint16_t>(spoilt.value | 0x100u << (random() % 8));
      break;
    case 3:  // the other register, the status register or somewhere else
      spoilt.port = std::array{kBase, kBase + 1, kBase + 2, kBase + 3, 0}[random() % 5];
      break;
    case 4:  // the data/command bit flipped
      spoilt.value ^= 0x08;
      break;
    case 5:  // the strobe flipped
      spoilt.value ^= 0x04;
      break;
    default:  // lost
      dropped = true;
      break;
  }
  if (!dropped && writes[0].port == kBase + 2 && writes[1].port == kBase &&
      writes[2].port == kBase + 2 && writes[3].port == kBase + 2 &&
      writes[0].value == writes[3].value && random() % 2 == 0) {
    tee.WriteByteTransfer(kBase, writes[0].value, writes[1].value, writes[2].value);
    return;
  }
  for (const Write& write : writes) {
    if (dropped && &write == &spoilt) continue;
    tee.DlPortWritePortUshort(write.port, write.value);
  }
}

TEST(ReferenceDecoder, AgreesWriteByWriteOnLinkShapedStreamsWithFaults) {
  // Mostly what the driver sends, with the odd byte outside it.
  const std::uint8_t commands[] = {0x5F, 0x62, 0x24, 0x40, 0x47, 0x4F, 0x84, 0x20, 0x00,
                                   0x64, 0x60, 0x64, 0x60, 0x10, 0x99, 0xFF, 0x3F, 0x50};
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 random(seed);
    // From a fault in every byte to one in every 120 or so.
    std::uniform_int_distribution<int> faultEvery(1, 1 + static_cast<int>(seed % 4) * 40);
    std::uniform_int_distribution<int> faultKind(1, 6);
    Tee tee;
    tee.decoder.KeepBytes(seed % 3 != 0);
    tee.reference.KeepBytes(seed % 3 != 0);
    for (int i = 0; i < 3000 && tee.difference.empty(); ++i) {
      const int fault = faultEvery(random) == 1 ? faultKind(random) : 0;
      const bool data = random() % 2 == 0;
      std::uint8_t byte = static_cast<std::uint8_t>(random());
      if (!data && random() % 4 != 0) byte = commands[random() % std::size(commands)];
      // Positions mostly in range, so that picture columns are written.
      if (!data && random() % 3 == 0) byte = static_cast<std::uint8_t>(random() % 136);
      SendByte(tee, random, data, byte, fault);
    }
    ASSERT_EQ(tee.Whole(), "") << "seed " << seed << ", write " << tee.firstDifferentWrite;
    EXPECT_GT(tee.decoder.ViolationCount(), 0u) << "seed " << seed;
  }
}

TEST(ReferenceDecoder, AgreesOnTheDriversStartUpFramesAndSwitchOff) {
  for (const bool keepBytes : {true, false}) {
    Tee tee;
    tee.decoder.KeepBytes(keepBytes);
    tee.reference.KeepBytes(keepBytes);
    fake::RecordingMessageBoxes boxes;
    fake::FakeClock clock;
    modNoritakeVFD vfd(tee, boxes, clock);
    vfd.lPortAddress = kBase;
    vfd.InitializeDisplay();
    std::mt19937 random(3);
    for (int frame = 0; frame < 4; ++frame) {
      vfd.SetBrightness(static_cast<std::int16_t>(frame * 5));
      for (int y = 0; y < PixelBuffer::kHeight; ++y) {
        for (int x = 0; x < PixelBuffer::kWidth; ++x) {
          vfd.DisplayBuffer.Set(x, y, random() % 3 == 0);
        }
      }
      vfd.UpdateDisplay();
      ASSERT_EQ(tee.Whole(), "") << "frame " << frame << ", write " << tee.firstDifferentWrite;
      EXPECT_TRUE(tee.decoder.Picture() == vfd.DisplayBuffer);
    }
    vfd.TurnDisplayOff();
    EXPECT_EQ(tee.Whole(), "");
    EXPECT_FALSE(tee.decoder.On());
    EXPECT_EQ(tee.decoder.ViolationCount(), 0u);
    EXPECT_EQ(tee.decoder.PortWrites(), 208u + 4u * (4u + 4224u) + 8u);
  }
}

}  // namespace
}  // namespace lumeroth
