/*
 * Feeds single port writes to the decoder and checks what it makes of them: power state,
 * brightness, write position, picture, recorded bytes and the exact text of its violations.
 * Command and Data go through Send, which carries one byte as four writes; tests of the wire
 * itself write the registers directly. The later part turns to the PNG encoder, whose output is
 * unpacked with zlib and compared with the source picture pixel by pixel. Each test builds its own
 * module or picture, so no state passes from one test to another.
 */
#include "virtual_display/virtual_display.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "virtual_display/png_picture.h"

namespace lumeroth {
namespace {

// The registers of a module built without an address: control sits two ports above data, so 0x378
// goes with 0x37A.
constexpr std::int32_t kData = 0x378;
constexpr std::int32_t kControl = 0x37A;

// One byte carried the way the link carries it: control, data, strobe up, strobe down.
void Send(VirtualDisplay& module, bool data, std::uint16_t byte) {
  // Bit 3 (0x08) tells data from command. Bit 2 (0x04) is the strobe, and it is raised by clearing
  // the bit: 0x05 to 0x01 for a command, 0x0D to 0x09 for data.
  const std::uint16_t idle = data ? 0x0D : 0x05;
  const std::uint16_t pulse = data ? 0x09 : 0x01;
  module.DlPortWritePortUshort(kControl, idle);
  module.DlPortWritePortUshort(kData, byte);
  module.DlPortWritePortUshort(kControl, pulse);
  // The strobe has to come down again before another byte may be placed; the case "strobe never
  // lowered" below shows what happens otherwise.
  module.DlPortWritePortUshort(kControl, idle);
}
// The values are 16 bits wide so that a test can also set the high byte, as the case "high byte"
// does with 0x0140.
void Command(VirtualDisplay& module, std::initializer_list<std::uint16_t> bytes) {
  for (auto b : bytes) Send(module, false, b);
}
void Data(VirtualDisplay& module, std::initializer_list<std::uint16_t> bytes) {
  for (auto b : bytes) Send(module, true, b);
}

// Stops just before the 0x84 that switches the module on, so that a test can look at the state on
// both sides of it.
void Initialise(VirtualDisplay& module) {
  Command(module, {0x5F});
  // The data byte after 0x62 and an area number belongs to that command. It is therefore accepted
  // although X and Y are not set yet, where a plain data byte would be a violation.
  for (std::uint16_t area = 0; area < 16; ++area) {
    Command(module, {0x62, area});
    Data(module, {0xFF});
  }
  Command(module, {0x24, 0x40});
}

TEST(VirtualDisplay, TheLast0x84OfTheInitialisationSwitchesOnAnd0x20_0x00SwitchesOff) {
  VirtualDisplay module;
  Initialise(module);
  EXPECT_FALSE(module.On());
  Command(module, {0x84});
  EXPECT_TRUE(module.On());

  Command(module, {0x20});
  EXPECT_TRUE(module.On());  // only the pair switches off
  Command(module, {0x00});
  EXPECT_FALSE(module.On());

  // A wrong byte after 0x20 leaves the module on and costs exactly one violation.
  Command(module, {0x84, 0x20, 0x24});
  EXPECT_TRUE(module.On());
  ASSERT_EQ(module.Violations().size(), 1u);
  EXPECT_EQ(module.Violations()[0], "switch-off 0x20 followed by 0x24 instead of 0x00");
  // The area fills of the initialisation are not picture data.
  EXPECT_TRUE(module.Picture() == PixelBuffer{});
  // -1 means that no position has been set, so the sixteen data bytes above have not moved X
  // either.
  EXPECT_EQ(module.XPosition(), -1);
}

TEST(VirtualDisplay, BrightnessPositionsAndPictureColumns) {
  VirtualDisplay module;
  // The level is 15 minus the low four bits of the command: 0x45 gives 15 - 5 = 10.
  const std::pair<std::uint16_t, int> levels[] = {{0x40, 15}, {0x4F, 0}, {0x45, 10}};
  for (const auto& [command, level] : levels) {
    Command(module, {command});
    EXPECT_EQ(module.Brightness(), level);
  }

  Command(module, {0x64, 5, 0x60, 1});
  EXPECT_EQ(module.XPosition(), 5);
  EXPECT_EQ(module.YPosition(), 1);
  // Y counts bands of 8 rows and bit n lights row Y * 8 + n. With Y at 1, 0x02 lights row 9 of
  // column 5, and 0x81 lights rows 8 and 15 of column 6. Each byte moves X on by one, from 5 to 7.
  Data(module, {0x02, 0x81});
  EXPECT_EQ(module.XPosition(), 7);
  EXPECT_TRUE(module.Picture().Get(5, 9));
  EXPECT_TRUE(module.Picture().Get(6, 8));
  EXPECT_TRUE(module.Picture().Get(6, 15));
  // The count shows that no dot was lit besides the three checked above.
  int lit = 0;
  for (auto p : module.Picture().Pixels()) lit += p;
  EXPECT_EQ(lit, 3);

  // A later byte over the same column replaces all 8 of its dots.
  Command(module, {0x64, 6});
  // Only X was sent again, so this byte also relies on Y still being 1.
  Data(module, {0x00});
  EXPECT_FALSE(module.Picture().Get(6, 8));
  EXPECT_FALSE(module.Picture().Get(6, 15));

  // Data bytes are recorded with 0x100 added, which keeps a data 0x00 apart from a command 0x00.
  EXPECT_EQ(module.Bytes().back(), 0x100);
  // Four writes for each byte sent: 3 brightness commands, 4 position bytes, 2 data bytes, 2
  // position bytes and 1 data byte make 12 bytes and 48 writes.
  EXPECT_EQ(module.PortWrites(), 4u * (3 + 4 + 2 + 2 + 1));
  EXPECT_TRUE(module.Violations().empty());
}

TEST(VirtualDisplay, LatchesOnTheRisingStrobeEdgeWithBit3TellingDataFromCommand) {
  struct Case {
    const char* name;
    std::uint16_t idle, pulse;  // control register values on the wire
    std::uint16_t latched;      // what Bytes() records for data register 0x4F
    int brightness;             // after the rising edge, before the strobe falls
  };
  // The same 0x4F goes out both ways. As a command it sets brightness 15 - 15 = 0; as data it
  // leaves the starting level of 15 alone.
  const Case cases[] = {
      {"command", 0x05, 0x01, 0x4F, 0},
      {"data", 0x0D, 0x09, 0x14F, 15},  // a data byte is no brightness command
  };
  for (const Case& c : cases) {
    VirtualDisplay module;
    // The data case needs a position, or its byte would be a violation. The record is cleared
    // afterwards so that it holds just the byte under test.
    Command(module, {0x64, 0, 0x60, 0});
    module.ClearBytes();
    module.DlPortWritePortUshort(kControl, c.idle);
    module.DlPortWritePortUshort(kData, 0x4F);
    EXPECT_TRUE(module.Bytes().empty()) << c.name << ": taken before the strobe";
    module.DlPortWritePortUshort(kControl, c.pulse);
    EXPECT_EQ(module.Bytes(), std::vector<std::uint16_t>{c.latched}) << c.name;
    EXPECT_EQ(module.Brightness(), c.brightness) << c.name;
    module.DlPortWritePortUshort(kControl, c.idle);  // the falling edge takes nothing
    EXPECT_EQ(module.Bytes().size(), 1u) << c.name;
    // Bit 0 of 0x4F is set, so the dot at 0, 0 lights when the byte was taken as data, that is,
    // recorded above 0xFF.
    EXPECT_EQ(module.Picture().Get(0, 0), c.latched > 0xFF) << c.name;
    EXPECT_TRUE(module.Violations().empty()) << c.name;
  }
}

TEST(VirtualDisplay, FlagsProtocolViolationsAndRecoversAtTheNextTransfer) {
  struct Case {
    const char* name;
    void (*feed)(VirtualDisplay&);
    const char* violation;
    // The strobe still latches whatever the data register holds, and that byte is decoded.
    const char* consequence = nullptr;
  };
  const Case cases[] = {
      {"data register first", [](VirtualDisplay& m) { m.DlPortWritePortUshort(kData, 0x40); },
       "data register written with 0x40 when the control register had not opened a transfer"},
      {"strobe without a byte",
       [](VirtualDisplay& m) {
         // No byte was ever placed, so the strobe latches a data register of 0x00, which is then
         // reported as an unknown command.
         m.DlPortWritePortUshort(kControl, 0x05);
         m.DlPortWritePortUshort(kControl, 0x01);
         m.DlPortWritePortUshort(kControl, 0x05);
       },
       "strobe raised (control register 0x01) without a byte placed for it",
       "unknown command byte 0x00"},
      {"mode changed before the strobe",
       [](VirtualDisplay& m) {
         // Opened as a command but strobed with bit 3 set. The bit at the strobe decides, so 0x40
         // is decoded as data and, with no position set, brings the second violation.
         m.DlPortWritePortUshort(kControl, 0x05);
         m.DlPortWritePortUshort(kData, 0x40);
         m.DlPortWritePortUshort(kControl, 0x09);
         m.DlPortWritePortUshort(kControl, 0x0D);
       },
       "strobe raised (control register 0x09) with the data/command bit changed",
       "data byte 0x40 before the X and Y write positions were set"},
      {"strobe never lowered",
       [](VirtualDisplay& m) {
         // 0x40 is taken normally. The strobe is still up when 0x41 arrives, so no transfer is
         // open for it.
         m.DlPortWritePortUshort(kControl, 0x05);
         m.DlPortWritePortUshort(kData, 0x40);
         m.DlPortWritePortUshort(kControl, 0x01);
         m.DlPortWritePortUshort(kData, 0x41);
       },
       "data register written with 0x41 when the control register had not opened a transfer"},
      {"data before any position", [](VirtualDisplay& m) { Data(m, {0x01}); },
       "data byte 0x01 before the X and Y write positions were set"},
      {"X past 127",
       [](VirtualDisplay& m) {
         // The first byte fills column 127 and leaves X at 128. X does not wrap, so the second
         // byte has no column to go to.
         Command(m, {0x64, 127, 0x60, 0});
         Data(m, {0x01, 0x02});
       },
       "data byte 0x02 while X is 128, past 127"},
      {"Y past 7",
       [](VirtualDisplay& m) {
         // Setting Y to 8 is not itself reported; the violation comes with the data byte that
         // would use it.
         Command(m, {0x64, 0, 0x60, 8});
         Data(m, {0x01});
       },
       "data byte 0x01 while Y is 8, past 7"},
      {"status register", [](VirtualDisplay& m) { m.DlPortWritePortUshort(0x379, 0x05); },
       "write of 0x0005 to port 0x379, which is neither the data register 0x378 nor the "
       "control register 0x37A"},
      {"high byte", [](VirtualDisplay& m) { Command(m, {0x0140}); },
       "write of 0x0140 to port 0x378 has a non-zero high byte"},
      {"unknown command", [](VirtualDisplay& m) { Command(m, {0x99}); },
       "unknown command byte 0x99"},
  };
  for (const Case& c : cases) {
    VirtualDisplay module;
    c.feed(module);
    // The whole list is compared, so an extra, missing or reordered message fails the case too.
    std::vector<std::string> expected{c.violation};
    if (c.consequence != nullptr) expected.push_back(c.consequence);
    EXPECT_EQ(module.Violations(), expected) << c.name;
    EXPECT_EQ(module.ViolationCount(), expected.size());

    // A well-formed sequence afterwards decodes cleanly.
    Command(module, {0x64, 3, 0x60, 2});
    Data(module, {0x80});
    EXPECT_EQ(module.ViolationCount(), expected.size())
        << c.name << ": " << module.Violations().back();
    EXPECT_TRUE(module.Picture().Get(3, 23)) << c.name;
  }
}

TEST(VirtualDisplay, ALongRunCanKeepItsMemoryBounded) {
  VirtualDisplay module;
  // Turns off just the record of bytes; they are still decoded into the picture.
  module.KeepBytes(false);
  Command(module, {0x64, 0, 0x60, 0});
  Data(module, {0xFF});
  EXPECT_TRUE(module.Bytes().empty());
  EXPECT_TRUE(module.Picture().Get(0, 7));

  // Port 0x200 is neither register, so each write is one violation. The stored messages stop at
  // kKeptViolations while the count goes on to 250.
  for (int i = 0; i < 250; ++i) module.DlPortWritePortUshort(0x200, 0);
  EXPECT_EQ(module.Violations().size(), VirtualDisplay::kKeptViolations);
  EXPECT_EQ(module.ViolationCount(), 250u);
}

TEST(VirtualDisplay, AnotherBaseAddress) {
  // Both registers move with the base, which puts control at 0x27A.
  VirtualDisplay module(0x278);
  module.DlPortWritePortUshort(0x27A, 0x05);
  module.DlPortWritePortUshort(0x278, 0x84);
  module.DlPortWritePortUshort(0x27A, 0x01);
  module.DlPortWritePortUshort(0x27A, 0x05);
  EXPECT_TRUE(module.On());
  EXPECT_TRUE(module.Violations().empty());
}

// The dots are placed without symmetry, so a mirrored, turned or shifted picture would not match.
// Two of them sit in opposite corners to catch a lost edge.
PixelBuffer Sample() {
  PixelBuffer picture;
  picture.Set(0, 0, true);
  picture.Set(127, 63, true);
  picture.Set(5, 9, true);
  picture.Set(5, 8, true);
  picture.Set(6, 1, true);
  return picture;
}

// An 8-bit RGB PNG read back with zlib alone: its chunks, the inflated rows and every row
// filter a PNG writer may choose. Fails the test on anything else.
struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
};

// PNG stores its numbers with the highest byte first: 00 00 01 80 is 384. The caller must have
// checked that four bytes are there.
std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// The ASSERT macros return from this function alone, so a caller must wrap it in
// ASSERT_NO_FATAL_FAILURE or it would go on with a half-filled image.
void ReadRgbPng(const std::string& bytes, RgbImage& image) {
  const std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
  const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GE(file.size(), 8u);
  ASSERT_TRUE(std::equal(signature.begin(), signature.end(), file.begin()));
  std::vector<std::uint8_t> packed;
  bool ended = false;
  for (std::size_t at = 8; !ended;) {
    // A chunk is length, type, body and CRC, 12 bytes besides the body. Checking before each read
    // also ends the loop with a failure when IEND is absent.
    ASSERT_LE(at + 12, file.size());
    const std::uint32_t length = Word(file, at);
    ASSERT_LE(at + 12 + length, file.size());
    const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           file.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const std::uint8_t* body = file.data() + at + 8;
    // The CRC covers the type and the body but not the length field.
    const uLong crc = crc32(0L, file.data() + at + 4, length + 4);
    ASSERT_EQ(Word(file, at + 8 + length), crc) << type;
    if (type == "IHDR") {
      ASSERT_EQ(length, 13u);
      image.width = Word(file, at + 8);
      image.height = Word(file, at + 12);
      ASSERT_EQ(body[8], 8) << "bit depth";
      ASSERT_EQ(body[9], 2) << "colour type";
      ASSERT_EQ(body[12], 0) << "interlace";
    } else if (type == "IDAT") {
      // The compressed stream may be split over several IDAT chunks and inflates only when joined
      // in order.
      packed.insert(packed.end(), body, body + length);
    }
    ended = type == "IEND";
    at += 12 + length;
  }
  const std::size_t stride = std::size_t{image.width} * 3;
  // Each row has one filter byte in front: at 384 x 192 that is (1152 + 1) * 192 = 221376 bytes.
  std::vector<std::uint8_t> rows((stride + 1) * image.height);
  uLongf size = static_cast<uLongf>(rows.size());
  ASSERT_EQ(uncompress(rows.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  // Too much data already fails in uncompress; this catches too little.
  ASSERT_EQ(size, rows.size());
  image.rgb.assign(stride * image.height, 0);
  for (std::size_t y = 0; y < image.height; ++y) {
    const std::uint8_t filter = rows[y * (stride + 1)];
    ASSERT_LE(filter, 4) << "row " << y;
    for (std::size_t i = 0; i < stride; ++i) {
      // a is the same colour channel one pixel to the left, b the one above, c the one above left,
      // with 0 outside the picture. They come from restored values, so rows and bytes must be
      // worked through in ascending order.
      const int a = i >= 3 ? image.rgb[y * stride + i - 3] : 0;
      const int b = y > 0 ? image.rgb[(y - 1) * stride + i] : 0;
      const int c = i >= 3 && y > 0 ? image.rgb[(y - 1) * stride + i - 3] : 0;
      int predicted = 0;
      if (filter == 1) predicted = a;
      if (filter == 2) predicted = b;
      if (filter == 3) predicted = (a + b) / 2;
      // The Paeth filter takes whichever of a, b and c is nearest to a + b - c, with ties going to
      // a, then b. For a = 10, b = 20, c = 15 the target is 15, so c is chosen.
      if (filter == 4) {
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      // The sum wraps at 256, as the filters require: 200 + 100 gives 44.
      image.rgb[y * stride + i] =
          static_cast<std::uint8_t>(rows[y * (stride + 1) + 1 + i] + predicted);
    }
  }
}

TEST(PngPicture, EncodedAndReadBackDotForDot) {
  const PixelBuffer picture = Sample();
  const std::string bytes = EncodePng(picture, 3);

  const std::vector<int> litDot = {0x40, 0xF0, 0xD0};
  const std::vector<int> darkDot = {0, 0, 0};
  RgbImage image;
  ASSERT_NO_FATAL_FAILURE(ReadRgbPng(bytes, image));
  ASSERT_EQ(image.width, 384u);
  ASSERT_EQ(image.height, 192u);
  for (std::size_t y = 0; y < 192; ++y) {
    for (std::size_t x = 0; x < 384; ++x) {
      const std::uint8_t* dot = &image.rgb[(y * 384 + x) * 3];
      // At scale 3 each dot covers 3 x 3 pixels, so dividing by 3 finds its source: pixel 383
      // belongs to column 127.
      const bool lit = picture.Get(static_cast<int>(x / 3), static_cast<int>(y / 3));
      ASSERT_EQ(std::vector<int>(dot, dot + 3), lit ? litDot : darkDot) << x << ", " << y;
    }
  }
}

TEST(PngPicture, ScaleOutsideItsRangeIsRefused) {
  for (int scale : {0, -1, kLargestPngScale + 1}) {
    try {
      EncodePng(Sample(), scale);
      // Reached only when EncodePng returns without throwing.
      ADD_FAILURE() << "scale " << scale;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Number(), failure_number::kInvalidProcedureCall);
    }
  }
}

}  // namespace
}  // namespace lumeroth
