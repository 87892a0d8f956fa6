/*
 * Joins hard-wrapped lines into paragraphs, one output line each. Lines are first gathered into a
 * list, where a blank line or an option line ends the paragraph before it, and the list is then
 * joined with newlines.
 */
#include "frontends/win32/box_text.h"

#include <vector>

namespace lumeroth::win32 {
namespace {

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

std::string ForMessageBox(std::string_view text) {
  std::vector<std::string> paragraphs;  // "" stands for a blank line
  bool open = false;                    // the last paragraph takes the next line
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // Without a final newline, npos + 1 would wrap to 0 and the loop would never end.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::string_view words = Trimmed(line);
    if (words.empty()) {
      paragraphs.emplace_back();
      open = false;
    } else if (line.starts_with("  -")) {
      // An option and its description, two or more spaces apart.
      const std::size_t gap = words.find("  ");
      // "  -x   Show" becomes "-x: Show", and a plain line "all" after it extends that to "-x:
      // Show all".
      std::string entry(words.substr(0, gap));
      if (gap != std::string_view::npos) entry.append(": ").append(Trimmed(words.substr(gap)));
      paragraphs.push_back(std::move(entry));
      open = true;
    } else if (open) {
      paragraphs.back().append(" ").append(words);
    } else {
      paragraphs.emplace_back(words);
      open = true;
    }
  }
  while (!paragraphs.empty() && paragraphs.back().empty()) paragraphs.pop_back();
  std::string result;
  for (const std::string& paragraph : paragraphs) {
    // Leading blank paragraphs vanish here, since the result is still empty.
    if (!result.empty()) result += '\n';
    result += paragraph;
  }
  return result;
}

}  // namespace lumeroth::win32
