/*
 * Holds the window's controls as one constant table and answers lookups in it. Compile-time checks
 * walk the same table, so an edit that loses a role, breaks the tab order or puts a button ahead
 * of its panel stops the build. The checks and ControlWith share one matching rule, which is why a
 * lookup that passes the check finds exactly one row.
 */
#include "ui/window_design.h"

#include <array>
#include <cstddef>

namespace tandrel {

namespace {

using enum ControlKind;
using enum ControlRole;

constexpr ControlDesign kControls[] = {
    {"Label1",
     Label,
     FieldLabel,
     PathField::Mal,
     u"Mal:",
     {16, 24, 20, 13},
     false,
     -1,
     ControlPicture::None},
    {"Label2",
     Label,
     FieldLabel,
     PathField::Xml,
     u"Xml:",
     {16, 56, 20, 13},
     false,
     -1,
     ControlPicture::None},
    {"Label3",
     Label,
     FieldLabel,
     PathField::Printer,
     u"Printer:",
     {16, 88, 36, 13},
     false,
     -1,
     ControlPicture::None},
    {"MalButton",
     SpeedButton,
     Browse,
     PathField::Mal,
     u"",
     {352, 16, 23, 22},
     false,
     -1,
     ControlPicture::Browse},
    {"XmlButton",
     SpeedButton,
     Browse,
     PathField::Xml,
     u"",
     {351, 48, 23, 22},
     false,
     -1,
     ControlPicture::Browse},
    {"PrinterButton",
     SpeedButton,
     Browse,
     PathField::Printer,
     u"",
     {351, 80, 23, 22},
     false,
     -1,
     ControlPicture::Browse},
    {"Mal", Edit, Field, PathField::Mal, u"Mal", {58, 16, 287, 21}, false, 0, ControlPicture::None},
    {"Xml", Edit, Field, PathField::Xml, u"Xml", {58, 48, 287, 21}, false, 1, ControlPicture::None},
    {"Printer",
     Edit,
     Field,
     PathField::Printer,
     u"Printer",
     {58, 80, 287, 21},
     false,
     2,
     ControlPicture::None},
    {"BottomPanel",
     Panel,
     BottomPanel,
     PathField::Mal,
     u"",
     {0, 122, 381, 41},
     false,
     -1,
     ControlPicture::None},
    {"GenererBtn",
     Button,
     Generate,
     PathField::Mal,
     u"Generer",
     {8, 8, 75, 25},
     true,
     3,
     ControlPicture::Ok},
    {"AvsluttBtn",
     Button,
     Close,
     PathField::Mal,
     u"Avslutt",
     {299, 8, 75, 25},
     true,
     4,
     ControlPicture::Close},
};

constexpr bool HasField(ControlRole role) {
  return role == FieldLabel || role == Field || role == Browse;
}

// The field counts only for roles that serve one. Browse with Xml matches XmlButton alone, while
// Generate matches GenererBtn whichever field is asked for, although its row says Mal.
constexpr bool Matches(const ControlDesign& control, ControlRole role, PathField field) {
  return control.role == role && (!HasField(role) || control.field == field);
}

constexpr int CountWith(ControlRole role, PathField field) {
  int count = 0;
  for (const ControlDesign& control : kControls) {
    count += Matches(control, role, field) ? 1 : 0;
  }
  return count;
}

// Every role once, and once for each field where the role serves a field.
constexpr bool EveryRoleOnce() {
  // The roles are listed by hand, so a new ControlRole goes unchecked until it is added here. For
  // a role without a field the three passes count the same row.
  for (ControlRole role : {FieldLabel, Field, Browse, BottomPanel, Generate, Close}) {
    for (PathField field : {PathField::Mal, PathField::Xml, PathField::Printer}) {
      if (CountWith(role, field) != 1) {
        return false;
      }
    }
  }
  return true;
}

// The Windows window takes its tab order from the order of creation: the tab stops must
// come in their tab order, numbered from 0 without a gap.
constexpr bool TabStopsInOrder() {
  // next is the number the coming tab stop must carry; rows with -1 are skipped. The table gives
  // 0, 1, 2 for the edits and 3, 4 for the buttons. With the Mal and Xml rows swapped, 1 would
  // meet next == 0 and fail.
  int next = 0;
  for (const ControlDesign& control : kControls) {
    if (control.tabOrder >= 0) {
      if (control.tabOrder != next) {
        return false;
      }
      ++next;
    }
  }
  return true;
}

// The controls on the bottom panel come after it.
constexpr bool PanelBeforeItsControls() {
  bool panelMade = false;
  for (const ControlDesign& control : kControls) {
    // Tested before panelMade is updated, so the panel's row must stand strictly earlier than its
    // buttons.
    if (control.inBottomPanel && !panelMade) {
      return false;
    }
    panelMade = panelMade || control.role == BottomPanel;
  }
  return true;
}

static_assert(EveryRoleOnce());
static_assert(TabStopsInOrder());
static_assert(PanelBeforeItsControls());

}  // namespace

std::span<const ControlDesign> WindowControls() {
  return kControls;
}

// Scans from the top and returns a reference into the constant table, which stays valid for the
// whole run.
const ControlDesign& ControlWith(ControlRole role, PathField field) {
  for (const ControlDesign& control : kControls) {
    if (Matches(control, role, field)) {
      return control;
    }
  }
  // Not reached: every role is in the table (checked above).
  return kControls[0];
}

int PictureWidth(ControlPicture picture) {
  switch (picture) {
    case ControlPicture::Browse:
      return 16;
    case ControlPicture::Ok:
    case ControlPicture::Close:
      // A normal and a disabled image side by side.
      return 18;
    case ControlPicture::None:
      break;
  }
  return 0;
}

}  // namespace tandrel
