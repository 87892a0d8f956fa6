#include "frontends/console/console_terminal.h"

#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace lumeroth::console {
namespace {

// SIGWINCH, SIGTSTP and SIGCONT, as bytes on a pipe the loop waits on.
volatile std::sig_atomic_t g_eventFd = -1;

extern "C" void OnTerminalSignal(int number) {
  const int saved = errno;
  if (g_eventFd >= 0) {
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t ignored = write(g_eventFd, &byte, 1);
  }
  errno = saved;
}

constexpr std::array<int, 3> kTerminalSignals = {SIGWINCH, SIGTSTP, SIGCONT};

void CatchTerminalSignals() {
  struct sigaction action {};
  action.sa_handler = OnTerminalSignal;
  sigemptyset(&action.sa_mask);
  for (const int number : kTerminalSignals) sigaction(number, &action, nullptr);
}

void ReleaseTerminalSignals() {
  for (const int number : kTerminalSignals) std::signal(number, SIG_DFL);
}

// No flow control: Ctrl-S is an ordinary (ignored) key and can never stop the output.
// ncurses keeps these modes as the program's and puts them back after Ctrl-Z and `fg`.
void ProgramModes() {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  }
  def_prog_mode();
}

bool Writable() {
  pollfd out{STDOUT_FILENO, POLLOUT, 0};
  return poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0;
}

// The terminal's colour nearest to each icon colour: the 16 icon colours are the terminal's
// own 16 in the same order; with 8, the bright ones fall back to their base colour.
int Bold(std::uint8_t index) {
  return index >= 8 && index < 16 ? A_BOLD : 0;
}

}  // namespace

Terminal::Terminal() {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return;
  const char* codeset = nl_langinfo(CODESET);
  unicode_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;

  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  eventRead_.Reset(fds[0]);
  eventWrite_.Reset(fds[1]);
  g_eventFd = eventWrite_.Get();
  // Our own handlers first, so ncurses leaves these signals to us.
  CatchTerminalSignals();

  // A short wait after Escape: long enough for a key's sequence to arrive whole, short
  // enough that Escape itself feels immediate.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    ReleaseTerminalSignals();
    const char* type = std::getenv("TERM");
    problem_ = type == nullptr || *type == '\0'
                   ? std::string("TERM is not set, so the terminal cannot be drawn on")
                   : "the terminal type '" + std::string(type) +
                         "' (TERM) is not known here, so the terminal cannot be drawn on";
    return;
  }
  active_ = true;
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  leaveok(stdscr, TRUE);
  curs_set(0);
  ProgramModes();
  if (has_colors()) {
    start_color();
    use_default_colors();
    colours_ = COLORS;
  }
  TakeSize();
}

Terminal::~Terminal() {
  if (active_) {
    endwin();
    delscreen(set_term(nullptr));
    ReleaseTerminalSignals();
  }
  g_eventFd = -1;
}

void Terminal::TakeSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  getmaxyx(stdscr, rows_, columns_);
  full_ = true;
}

void Terminal::Suspend() {
  endwin();
  // Stop as the terminal's Ctrl-Z would; execution goes on here after `fg`.
  std::signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  CatchTerminalSignals();
  reset_prog_mode();
  TakeSize();
}

void Terminal::HandleEvents() {
  char events[64];
  ssize_t n = 0;
  bool resized = false;
  bool resumed = false;
  bool suspend = false;
  while ((n = read(eventRead_.Get(), events, sizeof events)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      resized = resized || events[i] == SIGWINCH;
      resumed = resumed || events[i] == SIGCONT;
      suspend = suspend || events[i] == SIGTSTP;
    }
  }
  if (suspend) {
    Suspend();
  } else if (resumed) {
    // Continued after someone else stopped us: the shell may have changed the modes.
    reset_prog_mode();
    TakeSize();
  } else if (resized) {
    TakeSize();
  }
}

void Terminal::ReadInput(bool& ended) {
  // Readable with nothing to read is the end of input: the terminal has gone.
  int available = 0;
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (poll(&in, 1, 0) == 1 && (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
      (ioctl(STDIN_FILENO, FIONREAD, &available) != 0 || available == 0)) {
    ended = true;
    return;
  }
  if (ioctl(STDIN_FILENO, FIONREAD, &available) == 0 && available == 0 &&
      (in.revents & POLLIN) != 0) {
    ended = true;
    return;
  }
  for (;;) {
    wint_t wch = 0;
    const int got = wget_wch(stdscr, &wch);
    if (got == ERR) return;
    if (got == KEY_CODE_YES) {
      switch (wch) {
        case KEY_UP:
          keys_.push_back(key::kUp);
          break;
        case KEY_DOWN:
          keys_.push_back(key::kDown);
          break;
        case KEY_BTAB:
          keys_.push_back(key::kBackTab);
          break;
        case KEY_BACKSPACE:
          keys_.push_back(key::kBackspace);
          break;
        case KEY_ENTER:
          keys_.push_back(key::kEnter);
          break;
        default:
          break;  // function keys, modified arrows, the keypad's others: not ours
      }
      continue;
    }
    if (wch == 27) {
      // Escape alone is the key; followed at once by more it is Alt with a key, or a key's
      // sequence that terminfo does not name: all of it is swallowed.
      wint_t next = 0;
      if (wget_wch(stdscr, &next) == ERR) {
        keys_.push_back(key::kEscape);
        continue;
      }
      if (next == '[' || next == 'O') {
        const bool csi = next == '[';
        while (wget_wch(stdscr, &next) != ERR) {
          if (!csi || (next >= 0x40 && next <= 0x7E)) break;
        }
      }
      continue;
    }
    if (wch == '\r' || wch == '\n') {
      keys_.push_back(key::kEnter);
    } else if (wch == 127 || wch == 8) {
      keys_.push_back(key::kBackspace);
    } else if (wch == '\t') {
      keys_.push_back(key::kTab);
    } else if (wch >= 32 && wch < 127) {
      keys_.push_back(static_cast<int>(wch));
    }
    // Other control characters (Ctrl-S, Ctrl-Q, ...) and characters beyond ASCII: ignored.
  }
}

std::optional<int> Terminal::NextKey() {
  if (keys_.empty()) return std::nullopt;
  const int code = keys_.front();
  keys_.pop_front();
  return code;
}

int Terminal::ColourOf(std::uint8_t index) const {
  if (index == colour::kDefault) return -1;
  if (index == colour::kModule) return colours_ >= 256 ? 43 : COLOR_CYAN;  // VFD blue-green
  return colours_ >= 16 ? index : index % 8;
}

short Terminal::Pair(std::uint8_t fg, std::uint8_t bg) {
  if (colours_ == 0 || (fg == colour::kDefault && bg == colour::kDefault)) return 0;
  const int keyValue = fg << 8 | bg;
  if (const auto found = pairs_.find(keyValue); found != pairs_.end()) return found->second;
  if (pairsUsed_ + 1 >= COLOR_PAIRS || pairsUsed_ + 1 > 32767) return 0;
  const auto pair = static_cast<short>(++pairsUsed_);
  init_pair(pair, static_cast<short>(ColourOf(fg)), static_cast<short>(ColourOf(bg)));
  pairs_[keyValue] = pair;
  return pair;
}

void Terminal::Draw(const Canvas& canvas) {
  if (!active_) return;
  // A terminal that is not taking output (a stopped tmux client, a paused ssh) would block
  // the write, and with it the ticks: this picture is dropped and a later one goes instead.
  if (!Writable()) return;
  if (full_) {
    clearok(curscr, TRUE);
    full_ = false;
  }
  const int rows = std::min(rows_, canvas.Rows());
  const int columns = std::min(columns_, canvas.Columns());
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      // The last cell of the screen scrolls some terminals when written.
      if (y == rows_ - 1 && x == columns_ - 1) continue;
      const Cell& cell = canvas.At(x, y);
      attr_t attributes = 0;
      if (cell.style.attrs & attr::kBold) attributes |= A_BOLD;
      if (cell.style.attrs & attr::kInverse) attributes |= A_REVERSE;
      if (cell.style.attrs & attr::kDim) attributes |= A_DIM;
      if (cell.style.attrs & attr::kUnderline) attributes |= A_UNDERLINE;
      if (colours_ > 0 && colours_ < 16) attributes |= static_cast<attr_t>(Bold(cell.style.fg));
      wchar_t text[2] = {static_cast<wchar_t>(cell.ch), L'\0'};
      if (!unicode_ && cell.ch >= 0x80) text[0] = L'?';
      cchar_t c;
      setcchar(&c, text, attributes, Pair(cell.style.fg, cell.style.bg), nullptr);
      mvwadd_wch(stdscr, y, x, &c);
    }
  }
  wnoutrefresh(stdscr);
  doupdate();
}

}  // namespace lumeroth::console
