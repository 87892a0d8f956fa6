// What the program knows about itself: where its executable lies and which version it is.
#pragma once

#include <cstdint>
#include <string>

namespace lumeroth {

struct ProgramVersion {
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t revision = 0;
};

class Environment {
 public:
  virtual ~Environment() = default;

  // The folder of the running executable, without a trailing separator.
  virtual std::string AppPath() const = 0;
  // What joins a folder and a file name on this system.
  virtual char PathSeparator() const = 0;
  // The version numbers the program was built with. Implementations take them from the
  // build through their constructor.
  virtual ProgramVersion Version() const = 0;
};

}  // namespace lumeroth
