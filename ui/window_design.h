// The design of the window "Lage printerfil", free of any toolkit: its caption, client size
// and font, and every control with its kind, text, place, tab order and role. Both the
// Windows window and the Linux window build their controls from it.
#pragma once

#include <span>
#include <string_view>

#include "ui/form_view.h"

namespace tandrel {

// The kind of control to build.
enum class ControlKind {
  Label,        // a line of text that sizes itself to its text
  Edit,         // a one-line text field
  SpeedButton,  // a flat button with a picture that never takes the keyboard focus
  Panel,        // a raised strip that holds other controls
  Button,       // a push button with a picture beside its text
};

// What a control is for.
enum class ControlRole {
  FieldLabel,   // names the path field `field`
  Field,        // the path field `field`
  Browse,       // opens the file dialog that fills the path field `field`
  BottomPanel,  // lies along the bottom edge, as wide as the client area; holds the buttons
  Generate,     // "Generer": makes the printer file; Enter in a field presses it
  Close,        // "Avslutt": closes the window, as its close box does
};

// The pictures of the design's buttons. Each bitmap holds its images side by side; the
// first is the one shown.
enum class ControlPicture { None, Browse, Ok, Close };

// A place at 96 dots per inch, relative to the control's parent.
struct DesignRect {
  int left;
  int top;
  int width;
  int height;
};

struct ControlDesign {
  // The control's name in the form (Label1, Mal, MalButton, GenererBtn, ...).
  std::string_view name;
  ControlKind kind;
  ControlRole role;
  // The path field that the control names, is or fills; Mal for the other roles.
  PathField field;
  // What it shows: a label's or a button's text, a field's text until the settings replace it.
  std::u16string_view text;
  // For a label, where its text starts; its size is that of its text in the window's font.
  DesignRect place;
  // The control lies on the bottom panel rather than directly on the window.
  bool inBottomPanel;
  // The position in the tab order, from 0; -1 for a control that Tab passes by.
  int tabOrder;
  ControlPicture picture;
};

// The window's caption and the size of its client area at 96 dots per inch.
inline constexpr std::u16string_view kWindowCaption = u"Lage printerfil";
inline constexpr int kClientWidth = 381;
inline constexpr int kClientHeight = 163;
// The design's font: 8 points, which is 11 pixels at 96 dots per inch.
inline constexpr std::u16string_view kFontName = u"Tahoma";
inline constexpr int kFontPixels = 11;

// Every control, parents before their children, in the order of creation, which is also
// the order of drawing. The tab stops come in their tab order.
std::span<const ControlDesign> WindowControls();

// The one control with that role (for FieldLabel, Field and Browse: for that field).
const ControlDesign& ControlWith(ControlRole role, PathField field = PathField::Mal);

// The width of one image of the picture's bitmap, at 96 dots per inch (0 for None).
int PictureWidth(ControlPicture picture);

}  // namespace tandrel
