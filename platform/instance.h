// Whether another copy of this program is already running.
#pragma once

namespace lumeroth {

class InstanceCheck {
 public:
  virtual ~InstanceCheck() = default;

  // True when a previous instance of the same program is running. Asked once, at start-up;
  // an implementation may claim the instance for this process while it answers.
  virtual bool PrevInstance() = 0;
};

}  // namespace lumeroth
