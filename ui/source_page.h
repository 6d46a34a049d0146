#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>
#include <array>
#include <optional>
#include <string_view>

#include "simulation/parameters/parameters.h"

namespace photonsim {

// The fields of the source and the absorption, in the page's order: the
// parameter file's key and the caption the error box names it by.
struct SourceField {
  std::string_view key;
  const char* caption;
};
inline constexpr std::array<SourceField, 6> SourceFields = {{{"source", "Source"},
                                                             {"entry_x", "Entry X"},
                                                             {"entry_y", "Entry Y"},
                                                             {"beam_radius", "Beam radius"},
                                                             {"absorption", "Absorption"},
                                                             {"sphere_reflectivity", "Sphere reflectivity"}}};
using SourceTexts = std::array<QString, SourceFields.size()>;

// A text refused: its field in SourceFields' order and the whole message.
struct SourceFieldFault {
  int field = 0;
  QString message;
};

// Stores the texts' values in `parameters`' source and absorption, each
// converted as the set-up page's fields are (`localeSeparator` besides '.'),
// and checks them as the runners do, the beam and the entry point against
// `parameters`' cavity; the first refusal, or none.
std::optional<SourceFieldFault> ConvertSourceTexts(const SourceTexts& texts, char localeSeparator,
                                                   Parameters& parameters);

// The field of parameter file key `key` in SourceFields' order, or -1.
int FindSourceField(std::string_view key);

// Whether photons of `source` enter other than as designed, at the centre;
// only theirs are marked where they entered.
bool EntersOffCentre(const Source& source);

// The page "Position of incident photon": the source's combo box, then a
// text box a field.
struct SourcePage {
  QTabWidget* pages = nullptr;
  QWidget* page = nullptr;
  QComboBox* source = nullptr;
  std::array<QLineEdit*, SourceFields.size() - 1> boxes{};  // entry X ... sphere reflectivity

  // Built with the parameters' defaults and inserted into `pages` at `index`.
  static SourcePage Create(QTabWidget& pages, int index);
  SourceTexts Texts() const;
  // Every field to its default: a parameter file leaves the defaults out.
  void Reset() const;
  // Field `field` of SourceFields' order, focused, its text selected.
  void Select(int field) const;
  // Sets the field of parameter file key `key`; false for a key the page has no field for.
  bool SetText(std::string_view key, const QString& text) const;
};

}  // namespace photonsim
