/*
 * Builds the "Position of incident photon" tab and turns its texts into source and absorption
 * parameters. Create fills a combo box for SourceFields[0] and one line edit for each later field,
 * with the parameter list's defaults. Texts reads them back in SourceFields order: index 0 is the
 * combo box and index i+1 is boxes[i]. ConvertSourceTexts checks and stores each text, then checks
 * the whole source. It returns the first fault's field index, which Select uses to focus that
 * widget. SetText and Reset address fields by parameter file key through FindSourceField.
 */
#include "ui/source_page.h"

#include <QFormLayout>
#include <QGroupBox>
#include <algorithm>
#include <string>

#include "simulation/config/parameter_list.h"
#include "simulation/path/source.h"
#include "ui/error_box.h"

namespace photonsim {
namespace {

// Index of the combo box in SourceFields and SourceTexts; the line edits follow from index 1.
constexpr int SourceText = 0;
// Where the page's group stands, as the set-up page's groups do.
constexpr QRect GroupPlace{40, 8, 457, 277};

// The engine's message quotes the text it read; the box quotes the typed one, shortened.
QString InTypedQuotes(const std::string& message, const std::string& read, const QString& typed) {
  // Only the exact "'read'" form is replaced: typed "1,5" read as "1.5" turns "'1.5'" in the
  // message into the typed text, quoted by QuotedText. A message that quotes the text otherwise
  // stays as it is.
  return QString::fromStdString(message).replace(QString::fromStdString("'" + read + "'"), QuotedText(typed));
}

// The text as the engine reads it: the locale's separator as '.'.
std::string EngineText(const QString& text, char localeSeparator) {
  std::string read = text.toStdString();
  // Every separator is replaced: "0,25" under ',' becomes "0.25". A text already using '.' passes
  // through unchanged.
  if (localeSeparator != '.') std::replace(read.begin(), read.end(), localeSeparator, '.');
  return read;
}

QString DefaultText(std::size_t field) {
  const std::string_view text = FindParameter(SourceFields[field].key)->defaultText;
  // string_view is not null-terminated, so the size is passed explicitly.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

int FindSourceField(std::string_view key) {
  for (std::size_t field = 0; field < SourceFields.size(); ++field)
    if (SourceFields[field].key == key) return static_cast<int>(field);
  return -1;
}

std::optional<SourceFieldFault> ConvertSourceTexts(const SourceTexts& texts, char localeSeparator,
                                                   Parameters& parameters) {
  // Fields are checked and stored one at a time, so when a later field is refused, the earlier
  // ones are already written into `parameters`.
  for (std::size_t field = 0; field < SourceFields.size(); ++field) {
    const ParameterInfo& parameter = *FindParameter(SourceFields[field].key);
    const std::string read = EngineText(texts[field], localeSeparator);
    // A text is stored only after FaultOfText finds nothing wrong with it.
    if (const std::optional<std::string> fault = FaultOfText(parameter, read)) {
      return SourceFieldFault{static_cast<int>(field),
                              QString(SourceFields[field].caption) + ": " + InTypedQuotes(*fault, read, texts[field])};
    }
    ConvertSourceOrAbsorption(parameter.key, read, parameters);
  }
  // The checks across fields run only once every field is stored. The fault's key selects the
  // field, and the message reads "Caption = "typed": reason".
  if (const std::optional<SourceFault> fault = FindSourceFault(parameters)) {
    const int field = FindSourceField(fault->key);
    return SourceFieldFault{field, QString(SourceFields[static_cast<std::size_t>(field)].caption) + " = " +
                                       QuotedText(texts[static_cast<std::size_t>(field)]) + ": " +
                                       QString::fromStdString(fault->reason)};
  }
  return std::nullopt;
}

// Any member that differs from a default-constructed Source counts as off centre.
bool EntersOffCentre(const Source& source) { return source != Source{}; }

SourcePage SourcePage::Create(QTabWidget& pages, int index) {
  SourcePage built;
  built.pages = &pages;
  built.page = new QWidget;
  built.page->setObjectName("SourcePage");
  auto* group = new QGroupBox(QObject::tr("Position of incident photon"), built.page);
  group->setObjectName("SourceGroup");
  group->setGeometry(GroupPlace);
  QFont bold = group->font();
  bold.setBold(true);
  group->setFont(bold);
  QFont plain = bold;
  plain.setBold(false);
  auto* rows = new QFormLayout(group);
  built.source = new QComboBox(group);
  built.source->setObjectName("SourceBox");
  for (const std::string_view name : SourceNames)
    built.source->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  built.source->setFont(plain);
  auto* caption = new QLabel(SourceFields[SourceText].caption, group);
  caption->setFont(plain);
  rows->addRow(caption, built.source);
  // One name per line edit, in boxes' order (entry X to sphere reflectivity).
  const char* names[] = {"EntryXEdit", "EntryYEdit", "BeamRadiusEdit", "AbsorptionEdit", "SphereReflectivityEdit"};
  for (std::size_t box = 0; box < built.boxes.size(); ++box) {
    const SourceField& field = SourceFields[box + 1];
    // box + 1 skips the source field, which the combo box holds.
    QLineEdit* edit = new QLineEdit(DefaultText(box + 1), group);
    edit->setObjectName(names[box]);
    edit->setFont(plain);
    caption = new QLabel(field.caption, group);
    caption->setFont(plain);
    rows->addRow(caption, edit);
    built.boxes[box] = edit;
  }
  // Entry X and Y show this when empty, which the note below reads as the face's centre.
  built.boxes[0]->setPlaceholderText(QObject::tr("the centre"));
  built.boxes[1]->setPlaceholderText(QObject::tr("the centre"));
  auto* note = new QLabel(QObject::tr("A lambertian source enters over the whole face, its directions "
                                      "cosine-weighted about +z: it does not use the direction fields XD, YD and ZD, "
                                      "nor the entry point or the beam radius. Entry X and Y empty: the centre of "
                                      "the face. Absorption: per unit length of path."),
                          group);
  note->setObjectName("SourceNote");
  note->setFont(plain);
  note->setWordWrap(true);
  rows->addRow(note);
  // The tab is inserted with an empty title.
  pages.insertTab(index, built.page, QString());
  return built;
}

SourceTexts SourcePage::Texts() const {
  SourceTexts texts;
  texts[SourceText] = source->currentText();
  for (std::size_t box = 0; box < boxes.size(); ++box) texts[box + 1] = boxes[box]->text();
  return texts;
}

void SourcePage::Select(int field) const {
  pages->setCurrentWidget(page);
  if (field == SourceText) {
    source->setFocus();
    return;
  }
  // Line edit field - 1; at() throws std::out_of_range for an index outside boxes.
  QLineEdit* box = boxes.at(static_cast<std::size_t>(field - 1));
  box->setFocus();
  box->selectAll();
}

void SourcePage::Reset() const {
  for (std::size_t field = 0; field < SourceFields.size(); ++field)
    SetText(SourceFields[field].key, DefaultText(field));
}

bool SourcePage::SetText(std::string_view key, const QString& text) const {
  const int field = FindSourceField(key);
  if (field < 0) return false;
  if (field == SourceText) {
    // The combo box is not made editable, so this selects the item with that text, if one exists.
    source->setCurrentText(text);
  } else {
    boxes.at(static_cast<std::size_t>(field - 1))->setText(text);
  }
  return true;
}

}  // namespace photonsim
