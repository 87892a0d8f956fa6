// Where a close waits when it is asked for in the middle of something. Every event the
// program handles runs as one handler here; message boxes, the popup menu and the dialogs'
// events reach the program through the counted forms of their seams below. A close asked for
// while a handler runs (a signal inside a box, Exit clicked while start-up waits, the last
// tick of a scripted run) first ends any box or menu that is open, since nobody may be there
// to answer it, and is carried out once the outermost handler has returned: never inside a
// nested loop, never between the writes of a byte, and nothing starts after it.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "platform/dialog_toolkit.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"

namespace lumeroth {

class MainWindow;

class CloseGuard {
 public:
  CloseGuard(MessageBoxes& boxes, PopupMenu& popupMenu, DialogToolkit& dialogs, MainWindow& window);
  CloseGuard(const CloseGuard&) = delete;
  CloseGuard& operator=(const CloseGuard&) = delete;

  // What the close does, once it may run.
  void SetClose(std::function<void()> close) { close_ = std::move(close); }

  // Runs one event handler; a close asked for meanwhile runs after the outermost one.
  template <typename Handler>
  void Run(Handler&& handler) {
    ++handlers_;
    try {
      std::forward<Handler>(handler)();
    } catch (...) {
      --handlers_;
      throw;
    }
    Leave();
  }

  // Closes now when no handler runs, else ends the open boxes and menu and closes after the
  // handler.
  void RequestClose();
  // A close is waiting for the handler to return: the handler's next step does not start.
  bool Pending() const { return pending_; }

  MessageBoxes& boxes() { return boxes_; }
  PopupMenu& popupMenu() { return popupMenu_; }
  DialogToolkit& dialogs() { return dialogs_; }

 private:
  class Boxes : public MessageBoxes {
   public:
    explicit Boxes(CloseGuard& guard, MessageBoxes& inner) : guard_(guard), inner_(inner) {}
    void Show(std::string_view text, std::string_view title, MessageButtons buttons,
              MessageIcon icon) override;
    void ShowKeyed(std::uint64_t key, std::string_view text, std::string_view title,
                   MessageButtons buttons, MessageIcon icon) override;
    // Counted repeats open no loop: they pass straight through.
    bool CountsRepeats() override { return inner_.CountsRepeats(); }
    void ShowRepeats(std::uint64_t key, std::uint64_t times) override {
      inner_.ShowRepeats(key, times);
    }

   private:
    CloseGuard& guard_;
    MessageBoxes& inner_;
  };
  class Menu : public PopupMenu {
   public:
    explicit Menu(CloseGuard& guard, PopupMenu& inner) : guard_(guard), inner_(inner) {}
    std::int32_t Popup(std::span<const MenuItem> items, std::int32_t defaultId) override;

   private:
    CloseGuard& guard_;
    PopupMenu& inner_;
  };
  class Dialogs : public DialogToolkit {
   public:
    explicit Dialogs(CloseGuard& guard, DialogToolkit& inner) : guard_(guard), inner_(inner) {}
    std::unique_ptr<DialogWindow> CreateDialogWindow(const DialogSpec& layout,
                                                     DialogEvents& events) override;

   private:
    CloseGuard& guard_;
    DialogToolkit& inner_;
  };

  void Leave();
  // A nested loop is about to open: once a close is waiting, the toolkit is told first.
  void Opening();
  void EndModalLoops();

  MainWindow& window_;
  Boxes boxes_;
  Menu popupMenu_;
  Dialogs dialogs_;
  std::function<void()> close_;
  int handlers_ = 0;
  int modalLoops_ = 0;
  bool pending_ = false;
  bool modalEnded_ = false;
};

}  // namespace lumeroth
