// The terminal, through ncurses: the alternate screen, keys decoded from terminfo, colours,
// and only what changed sent on each redraw. Flow control is off, so Ctrl-S cannot stop the
// program, and a terminal that does not take output costs a redraw, never a tick. Resizes,
// Ctrl-Z and `fg` arrive as events on a descriptor the loop waits on; every exit that runs
// the destructor gives the terminal back as it was.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>

#include "frontends/console/console_canvas.h"
#include "frontends/console/console_loop.h"
#include "platform/linux/unique_fd.h"

namespace lumeroth::console {

// Where the screen draws.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual int Columns() const = 0;
  virtual int Rows() const = 0;
  virtual bool Unicode() const = 0;
  virtual void Draw(const Canvas& canvas) = 0;
};

class Terminal : public Surface, public KeySource {
 public:
  // Takes the terminal over; Active() is false when standard input or output is not a
  // terminal (or ncurses cannot drive it), and then nothing is touched.
  Terminal();
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool Active() const { return active_; }
  // Why a terminal could not be taken over ("the terminal type 'x' is unknown..."); empty
  // when it was, or when there was none.
  const std::string& Problem() const { return problem_; }

  int Columns() const override { return columns_; }
  int Rows() const override { return rows_; }
  bool Unicode() const override { return unicode_; }
  void Draw(const Canvas& canvas) override;

  int InputFd() const override { return active_ ? 0 : -1; }
  int EventFd() const override { return active_ ? eventRead_.Get() : -1; }
  void ReadInput(bool& ended) override;
  std::optional<int> NextKey() override;
  void HandleEvents() override;

 private:
  void TakeSize();
  void Suspend();
  short Pair(std::uint8_t fg, std::uint8_t bg);
  int ColourOf(std::uint8_t index) const;

  bool active_ = false;
  std::string problem_;
  bool unicode_ = false;
  bool full_ = false;  // the next Draw repaints everything
  int columns_ = 0;
  int rows_ = 0;
  linux_platform::UniqueFd eventRead_;
  linux_platform::UniqueFd eventWrite_;
  int colours_ = 0;
  int pairsUsed_ = 0;
  std::map<int, short> pairs_;
  std::deque<int> keys_;
};

}  // namespace lumeroth::console
