/*
 * Finds out what the standard output can show and draws cards to suit it. Detect falls back to the
 * defaults of the struct, plain text at 80 columns, when the output is no terminal.
 */
#include "host/view/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "host/cards.h"

namespace quandrel::host {
namespace {

struct Suit {
  std::string_view Symbol;
  fmt::rgb Colour;
};

/// In the order of `kSuits`.
constexpr Suit kFaces[] = {{"♠", 0x111111}, {"♥", 0xd11a1a}, {"♦", 0x1558d6}, {"♣", 0x0b7d2b}};
constexpr fmt::rgb kPaper = 0xf2f2ee;

std::string_view Variable(const char* name) {
  // An unset variable gives null, from which a string_view must not be built.
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

Terminal Terminal::Detect() {
  if (!isatty(STDOUT_FILENO) || Variable("TERM") == "dumb") return {};
  Terminal terminal{.IsLive = true, .HasColour = Variable("NO_COLOR").empty()};
  // A failed call or a width of zero keeps the default of 80.
  if (winsize size{}; ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) terminal.Width = size.ws_col;
  return terminal;
}

std::string Terminal::Cards(std::string_view cards) const {
  std::vector<std::string> faces = SplitCards(cards);
  for (std::string& face : faces) {
    // Text that is no card stays as it was.
    if (!HasColour || !IsCard(face)) continue;
    const Suit& suit = kFaces[kSuits.find(face[1])];
    face = fmt::format(fg(suit.Colour) | bg(kPaper) | fmt::emphasis::bold, " {}{} ", face[0], suit.Symbol);
  }
  return fmt::to_string(fmt::join(faces, " "));
}

}  // namespace quandrel::host
