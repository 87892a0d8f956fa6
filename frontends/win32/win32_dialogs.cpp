#include "frontends/win32/win32_dialogs.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "frontends/win32/win32_toolkit.h"

namespace lumeroth::win32 {
namespace {

constexpr int kFirstControlId = 100;  // clear of IDOK and IDCANCEL, which the dialog keys send
constexpr char kOriginalProc[] = "LumerothOriginalProc";

struct Child {
  const ControlSpec* control = nullptr;
  HWND hwnd = nullptr;
  int id = 0;
};

// What the window's procedure needs: it lives as long as either the program's DialogWindow or
// the window itself, and an event handler that destroys the dialog leaves it alive until the
// handler has returned.
struct DialogState : std::enable_shared_from_this<DialogState> {
  ~DialogState() {
    for (HFONT font : fonts) DeleteObject(font);
    for (HICON icon : icons) DestroyIcon(icon);
  }

  DialogEvents* events = nullptr;  // null once the program has destroyed the dialog
  DialogSpec layout;
  HWND hwnd = nullptr;
  HCURSOR hand = nullptr;
  HWND* lastActive = nullptr;  // the toolkit's: the dialog the program last heard was active
  HWND lastFocus = nullptr;    // the control that had the focus when the dialog went inactive
  std::vector<Child> children;
  std::vector<HFONT> fonts;
  std::vector<HICON> icons;
  std::shared_ptr<DialogState> heldByWindow;

  const Child* ByName(std::string_view name) const {
    for (const Child& child : children) {
      if (child.control->name == name) return &child;
    }
    return nullptr;
  }
  const Child* ById(int id) const {
    for (const Child& child : children) {
      if (child.id == id) return &child;
    }
    return nullptr;
  }
  const Child* ByWindow(HWND window) const {
    for (const Child& child : children) {
      if (child.hwnd == window) return &child;
    }
    return nullptr;
  }
};

DialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

std::shared_ptr<DialogState> Keep(HWND dialog) {
  DialogState* state = StateOf(dialog);
  return state ? state->shared_from_this() : nullptr;
}

HFONT MakeFont(const FontSpec& font, int dpiY) {
  const double points = font.points > 0 ? font.points : 8.0;
  const int height = -static_cast<int>(std::lround(points * dpiY / 72.0));
  // The default is the dialog font the layouts were measured in.
  const char* face = font.face.empty() ? "MS Sans Serif" : font.face.c_str();
  return CreateFontA(height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE,
                     font.underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// A text box hands every typed character to the program first, which may discard it.
LRESULT CALLBACK TextBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto original = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kOriginalProc));
  if (message == WM_CHAR) {
    const std::shared_ptr<DialogState> state = Keep(GetParent(hwnd));
    const Child* child = state ? state->ByWindow(hwnd) : nullptr;
    if (state && state->events && child) {
      auto keyAscii = static_cast<std::int16_t>(wParam & 0xFFFF);
      state->events->KeyPress(child->control->name, keyAscii);
      if (!state->events || !IsWindow(hwnd) || keyAscii == 0) return 0;
      wParam = static_cast<WPARAM>(static_cast<std::uint16_t>(keyAscii));
    }
  } else if (message == WM_NCDESTROY) {
    RemovePropA(hwnd, kOriginalProc);
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
  }
  return CallWindowProcA(original, hwnd, message, wParam, lParam);
}

// A frame holds controls over the tab's page: it paints its inside with the page's colour,
// which the page cannot do through the frame's window.
LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto original = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kOriginalProc));
  if (message == WM_PAINT) {
    RECT inside{};
    GetClientRect(hwnd, &inside);
    HDC hdc = GetDC(hwnd);
    FillRect(hdc, &inside, GetSysColorBrush(COLOR_BTNFACE));
    ReleaseDC(hwnd, hdc);
  } else if (message == WM_NCDESTROY) {
    RemovePropA(hwnd, kOriginalProc);
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
  }
  return CallWindowProcA(original, hwnd, message, wParam, lParam);
}

// The tab's page in the dialog's colour, which every control on it paints behind itself;
// some tab controls paint their page in another.
LRESULT CALLBACK TabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto original = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kOriginalProc));
  if (message == WM_NCDESTROY) {
    RemovePropA(hwnd, kOriginalProc);
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    return CallWindowProcA(original, hwnd, message, wParam, lParam);
  }
  const LRESULT result = CallWindowProcA(original, hwnd, message, wParam, lParam);
  if (message == WM_PAINT) {
    RECT page{};
    GetClientRect(hwnd, &page);
    SendMessageA(hwnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    HDC hdc = GetDC(hwnd);
    FillRect(hdc, &page, GetSysColorBrush(COLOR_BTNFACE));
    ReleaseDC(hwnd, hdc);
  }
  return result;
}

void Subclass(HWND control, WNDPROC procedure) {
  SetPropA(control, kOriginalProc,
           reinterpret_cast<HANDLE>(GetWindowLongPtrA(control, GWLP_WNDPROC)));
  SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

// Whether `window` is the dialog itself or one of its controls.
bool InDialog(HWND dialog, HWND window) {
  return window == dialog || IsChild(dialog, window) != FALSE;
}

// Where each control of a layout goes, in pixels of the dialog's client area at one DPI: its
// own place added to its container's (tab, frame), which comes before it in the layout.
class ControlPlacement {
 public:
  ControlPlacement(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

  RECT Place(const ControlSpec& control) {
    int x = TwipsToPixels(control.rect.x, dpiX_);
    int y = TwipsToPixels(control.rect.y, dpiY_);
    for (const Placed& parent : origins_) {
      if (parent.name == control.parent) {
        x += parent.x;
        y += parent.y;
      }
    }
    origins_.push_back({control.name, x, y});
    return {x, y, x + TwipsToPixels(control.rect.width, dpiX_),
            y + TwipsToPixels(control.rect.height, dpiY_)};
  }

 private:
  struct Placed {
    std::string name;
    int x;
    int y;
  };
  int dpiX_;
  int dpiY_;
  std::vector<Placed> origins_;
};

bool HasOwnFont(const ControlSpec& control) {
  return !control.font.face.empty() || control.font.points > 0 || control.font.bold ||
         control.font.underline;
}

// The dialog laid out again at another resolution (moved to a monitor of another scale): its
// client area, each control's place and size from its twips, the fonts and the picture.
void LayOut(DialogState& state, int dpiX, int dpiY) {
  RECT window{};
  RECT client{};
  GetWindowRect(state.hwnd, &window);
  GetClientRect(state.hwnd, &client);
  const int frameWidth = (window.right - window.left) - client.right;
  const int frameHeight = (window.bottom - window.top) - client.bottom;
  SetWindowPos(state.hwnd, nullptr, 0, 0,
               TwipsToPixels(state.layout.clientWidth, dpiX) + frameWidth,
               TwipsToPixels(state.layout.clientHeight, dpiY) + frameHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  std::vector<HFONT> fonts{MakeFont({}, dpiY)};
  ControlPlacement placement(dpiX, dpiY);
  for (const Child& child : state.children) {
    const ControlSpec& control = *child.control;
    const RECT at = placement.Place(control);
    SetWindowPos(child.hwnd, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    HFONT font = fonts.front();
    if (HasOwnFont(control)) font = fonts.emplace_back(MakeFont(control.font, dpiY));
    SendMessageA(child.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (control.kind == ControlKind::kPictureBox && control.picture) {
      HICON picture = MakeScaledIcon(*control.picture, MulDiv(32, dpiX, 96));
      state.icons.push_back(picture);
      SendMessageA(child.hwnd, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(picture));
    }
  }
  for (HFONT old : state.fonts) DeleteObject(old);
  state.fonts = std::move(fonts);
  InvalidateRect(state.hwnd, nullptr, TRUE);
}

LRESULT CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowObject(hwnd, message, lParam);
  const std::shared_ptr<DialogState> state = Keep(hwnd);
  if (!state) return DefWindowProcA(hwnd, message, wParam, lParam);
  DialogEvents* events = state->events;

  switch (message) {
    case WM_ACTIVATE: {
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && focus != hwnd && InDialog(hwnd, focus)) state->lastFocus = focus;
        return DefWindowProcA(hwnd, message, wParam, lParam);
      }
      const LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
      // The program hears of it when the dialog opens or takes over from its other dialog.
      // Back from another program or from a box, the focus goes where it was: a text box
      // left that way still has its leave-focus check to come.
      if (events && *state->lastActive != hwnd) {
        *state->lastActive = hwnd;
        events->Activated();
      } else if (state->lastFocus != nullptr && IsWindow(state->lastFocus) &&
                 InDialog(hwnd, state->lastFocus)) {
        ::SetFocus(state->lastFocus);
      }
      return result;
    }
    case WM_COMMAND: {
      const Child* child = state->ById(LOWORD(wParam));
      if (!child || !events) return 0;
      const WORD code = HIWORD(wParam);
      if (child->control->kind == ControlKind::kTextBox && code == EN_KILLFOCUS) {
        // Told once the focus has settled, so the program's handler (which may show a box)
        // does not run in the middle of the focus change.
        PostMessageA(hwnd, Win32DialogToolkit::kLostFocusMessage, static_cast<WPARAM>(child->id),
                     0);
      } else if ((child->control->kind == ControlKind::kLinkLabel && code == STN_CLICKED) ||
                 (child->control->kind != ControlKind::kLinkLabel && code == BN_CLICKED)) {
        events->Click(child->control->name);
      }
      return 0;
    }
    case Win32DialogToolkit::kLostFocusMessage: {
      const Child* child = state->ById(static_cast<int>(wParam));
      HWND focus = GetFocus();
      // Only a move to somewhere else in this dialog counts, not a switch to another program.
      if (child && events && focus != child->hwnd && focus != nullptr && InDialog(hwnd, focus)) {
        events->LostFocus(child->control->name);
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      const Child* child = state->ByWindow(reinterpret_cast<HWND>(lParam));
      if (child && child->control->textColour) {
        const std::uint32_t rgb = *child->control->textColour;
        auto* hdc = reinterpret_cast<HDC>(wParam);
        SetTextColor(hdc, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    }
    case WM_SETCURSOR: {
      const Child* child = state->ByWindow(reinterpret_cast<HWND>(wParam));
      if (child && child->control->pointingHand && state->hand) {
        SetCursor(state->hand);
        return TRUE;
      }
      break;
    }
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: where the system suggests, at its resolution.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      LayOut(*state, LOWORD(wParam), HIWORD(wParam));
      return 0;
    }
    case WM_CLOSE:
      // The program decides: it destroys the dialog or leaves it open.
      if (events) events->CloseBox();
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      state->hwnd = nullptr;
      state->heldByWindow.reset();
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class Win32Dialog : public DialogWindow {
 public:
  Win32Dialog(Win32DialogToolkit& toolkit, std::shared_ptr<DialogState> state)
      : toolkit_(toolkit), state_(std::move(state)) {}

  ~Win32Dialog() override {
    state_->events = nullptr;
    if (HWND hwnd = state_->hwnd) {
      toolkit_.Forget(hwnd);
      DestroyWindow(hwnd);
    }
  }

  void Show() override {
    ShowWindow(state_->hwnd, SW_SHOW);
    SetForegroundWindow(state_->hwnd);
  }

  void BringToFront() override {
    if (IsIconic(state_->hwnd)) ShowWindow(state_->hwnd, SW_RESTORE);
    SetForegroundWindow(state_->hwnd);
  }

  std::string Text(std::string_view control) const override {
    const Child* child = state_->ByName(control);
    if (!child) return {};
    if (child->control->kind == ControlKind::kTabControl) return child->control->caption;
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(child->hwnd)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextA(child->hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
  }

  void SetText(std::string_view control, std::string_view text) override {
    if (const Child* child = state_->ByName(control)) {
      SetWindowTextA(child->hwnd, std::string(text).c_str());
    }
  }

  std::int16_t CheckState(std::string_view control) const override {
    const Child* child = state_->ByName(control);
    return child && SendMessageA(child->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  }

  void SetCheckState(std::string_view control, std::int16_t state) override {
    if (const Child* child = state_->ByName(control)) {
      SendMessageA(child->hwnd, BM_SETCHECK, state == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }

  void SetFocus(std::string_view control) override {
    if (const Child* child = state_->ByName(control)) ::SetFocus(child->hwnd);
  }

 private:
  Win32DialogToolkit& toolkit_;
  std::shared_ptr<DialogState> state_;
};

struct ControlClass {
  const char* className;
  DWORD style;
  DWORD exStyle;
};

ControlClass ClassOf(const ControlSpec& control) {
  const DWORD align = control.align == TextAlign::kCentre ? SS_CENTER : SS_LEFT;
  switch (control.kind) {
    case ControlKind::kTabControl:
      return {WC_TABCONTROLA, WS_TABSTOP, 0};
    case ControlKind::kFrame:
      return {"BUTTON", BS_GROUPBOX, 0};
    case ControlKind::kOptionButton:
      return {"BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0};
    case ControlKind::kLabel:
      return {"STATIC", align, 0};
    case ControlKind::kLinkLabel:
      return {"STATIC", align | SS_NOTIFY, 0};
    case ControlKind::kTextBox:
      return {"EDIT", ES_AUTOHSCROLL | ES_LEFT | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::kCheckBox:
      return {"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case ControlKind::kPushButton:
      return {"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::kPictureBox:
      return {"STATIC", SS_ICON, 0};
  }
  return {"STATIC", SS_LEFT, 0};
}

}  // namespace

Win32DialogToolkit::Win32DialogToolkit(HINSTANCE instance)
    : instance_(instance), commonControls_(L"comctl32.dll") {
  // The tab control's class comes from the common controls, loaded from the system folder
  // (the manifest's version 6 where the system has it).
  const auto initialise =
      commonControls_.Entry<decltype(&::InitCommonControlsEx)>("InitCommonControlsEx");
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES};
  if (initialise != nullptr) initialise(&controls);
  RegisterWindowClass(instance, kClassName, DialogProc, nullptr, nullptr,
                      GetSysColorBrush(COLOR_BTNFACE));
  hand_ = MakeHandCursor();
}

Win32DialogToolkit::~Win32DialogToolkit() {
  if (hand_) DestroyCursor(hand_);
}

std::unique_ptr<DialogWindow> Win32DialogToolkit::CreateDialogWindow(const DialogSpec& layout,
                                                                     DialogEvents& events) {
  auto state = std::make_shared<DialogState>();
  state->events = &events;
  state->layout = layout;
  state->hand = hand_;
  state->lastActive = &lastActive_;
  const int dpiX = ScreenDpiX();
  const int dpiY = ScreenDpiY();

  // A fixed single border with a close box and no minimise or maximise box, centred.
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  RECT frame{0, 0, TwipsToPixels(layout.clientWidth, dpiX),
             TwipsToPixels(layout.clientHeight, dpiY)};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  HWND hwnd = CreateWindowExA(0, kClassName, layout.caption.c_str(), kStyle, left, top, width,
                              height, nullptr, nullptr, instance_, state.get());
  state->hwnd = hwnd;
  state->heldByWindow = state;

  if (layout.icon) {
    HICON big = MakeIcon(*layout.icon, 32);
    HICON small = MakeIcon(*layout.icon, 16);
    state->icons.push_back(big);
    state->icons.push_back(small);
    SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  }
  HFONT dialogFont = MakeFont({}, dpiY);
  state->fonts.push_back(dialogFont);

  // Every control is a child of the dialog itself, placed where its container puts it; the
  // containers (tab, frame) lie below the controls they hold.
  ControlPlacement placement(dpiX, dpiY);
  int id = kFirstControlId;
  state->children.reserve(state->layout.controls.size());
  for (const ControlSpec& control : state->layout.controls) {
    const RECT at = placement.Place(control);
    const ControlClass kind = ClassOf(control);
    HWND child =
        CreateWindowExA(kind.exStyle, kind.className,
                        control.kind == ControlKind::kTabControl ? "" : control.caption.c_str(),
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | kind.style, at.left, at.top,
                        at.right - at.left, at.bottom - at.top, hwnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    HFONT font = dialogFont;
    if (HasOwnFont(control)) {
      font = MakeFont(control.font, dpiY);
      state->fonts.push_back(font);
    }
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    switch (control.kind) {
      case ControlKind::kTabControl: {
        TCITEMA tab{};
        tab.mask = TCIF_TEXT;
        std::string caption = control.caption;
        tab.pszText = caption.data();
        SendMessageA(child, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&tab));
        Subclass(child, TabProc);
        break;
      }
      case ControlKind::kOptionButton:
        if (control.selected) SendMessageA(child, BM_SETCHECK, BST_CHECKED, 0);
        break;
      case ControlKind::kTextBox:
        Subclass(child, TextBoxProc);
        break;
      case ControlKind::kFrame:
        Subclass(child, FrameProc);
        break;
      case ControlKind::kPictureBox:
        if (control.picture) {
          HICON picture = MakeScaledIcon(*control.picture, MulDiv(32, dpiX, 96));
          state->icons.push_back(picture);
          SendMessageA(child, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(picture));
        }
        break;
      default:
        break;
    }
    state->children.push_back({&control, child, id});
    ++id;
  }
  // Containers to the bottom, the outermost lowest.
  for (std::size_t i = state->children.size(); i-- > 0;) {
    const Child& child = state->children[i];
    if (child.control->kind == ControlKind::kFrame ||
        child.control->kind == ControlKind::kTabControl) {
      SetWindowPos(child.hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  // Aware of each monitor's scale, the dialog takes the resolution of the monitor it opens on,
  // which can differ from the one Windows started the session at (GetDpiForWindow: Windows 10
  // 1607 and later), and stays centred.
  using DpiForWindow = UINT(WINAPI*)(HWND);
  const auto dpiFor = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  const int monitorDpi = dpiFor != nullptr ? static_cast<int>(dpiFor(hwnd)) : 0;
  if (monitorDpi > 0 && (monitorDpi != dpiX || monitorDpi != dpiY)) {
    LayOut(*state, monitorDpi, monitorDpi);
    RECT placed{};
    GetWindowRect(hwnd, &placed);
    SetWindowPos(hwnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (placed.right - placed.left)) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - (placed.bottom - placed.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  open_.insert(hwnd);
  return std::make_unique<Win32Dialog>(*this, std::move(state));
}

HWND Win32DialogToolkit::Control(HWND dialog, std::string_view name) {
  const DialogState* state = StateOf(dialog);
  const Child* child = state ? state->ByName(name) : nullptr;
  return child ? child->hwnd : nullptr;
}

bool Win32DialogToolkit::PreTranslate(MSG& message) const {
  if (message.hwnd == nullptr) return false;
  HWND dialog = GetAncestor(message.hwnd, GA_ROOT);
  if (!open_.contains(dialog)) return false;
  const std::shared_ptr<DialogState> state = Keep(dialog);
  if (!state) return false;

  if (message.message == WM_KEYDOWN && message.wParam == VK_TAB) {
    // Tab and Shift-Tab follow the layout's focus order, whatever the windows' order is.
    const std::vector<std::string>& order = state->layout.focusOrder;
    if (order.empty()) return false;
    const Child* current = state->ByWindow(GetFocus());
    const auto next = NextInFocusOrder(
        order, current ? std::string_view(current->control->name) : std::string_view(),
        GetKeyState(VK_SHIFT) < 0 ? -1 : 1, [&](const std::string& name) {
          const Child* target = state->ByName(name);
          return target && TakesFocus(target->control->kind) && IsWindowEnabled(target->hwnd) &&
                 IsWindowVisible(target->hwnd);
        });
    if (next) {
      const Child* target = state->ByName(*next);
      ::SetFocus(target->hwnd);
      if (target->control->kind == ControlKind::kTextBox) {
        SendMessageA(target->hwnd, EM_SETSEL, 0, -1);
      }
    }
    return true;
  }
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
    // No button is the default, yet Enter presses the focused push button, as Space does.
    const Child* focused = state->ByWindow(GetFocus());
    if (focused != nullptr && focused->control->kind == ControlKind::kPushButton) {
      SendMessageA(focused->hwnd, BM_CLICK, 0, 0);
      return true;
    }
  }
  return IsDialogMessageA(dialog, &message) != FALSE;
}

}  // namespace lumeroth::win32
