#pragma once

#include <string>
#include <vector>

#include "tests/batch_process.h"

namespace photonsim {

// Empty when the texts are equal, else their first differing lines: files of
// thousands of rows stay out of the failure message.
inline std::string FirstDifference(const std::string& text, const std::string& expected) {
  if (text == expected) return "";
  const std::vector<std::string> lines = Lines(text), expectedLines = Lines(expected);
  std::size_t line = 0;
  while (line < lines.size() && line < expectedLines.size() && lines[line] == expectedLines[line]) ++line;
  const auto at = [line](const std::vector<std::string>& all) { return line < all.size() ? all[line] : "(end)"; };
  return "line " + std::to_string(line + 1) + ": '" + at(lines) + "', expected '" + at(expectedLines) + "'";
}

}  // namespace photonsim
