#include "ui/qt/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <utility>

namespace tandrel::qt {

namespace {

QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text) {
  return text.toStdU16String();
}

// The design, at 96 dots per inch: the client area, the font and every control's place
// (left, top, width, height) relative to its parent.
constexpr int kClientWidth = 381;
constexpr int kClientHeight = 163;
constexpr int kFontPixels = 11;  // the design's 8-point font
constexpr QRect kMalButton{352, 16, 23, 22};
constexpr QRect kXmlButton{351, 48, 23, 22};
constexpr QRect kPrinterButton{351, 80, 23, 22};
constexpr QRect kMal{58, 16, 287, 21};
constexpr QRect kXml{58, 48, 287, 21};
constexpr QRect kPrinter{58, 80, 287, 21};
constexpr int kBottomPanelHeight = 41;
constexpr QRect kGenererBtn{8, 8, 75, 25};
constexpr QRect kAvsluttBtn{299, 8, 75, 25};
// The labels size themselves to their text; this is where their top-left corner lies.
constexpr QPoint kLabel1{16, 24};
constexpr QPoint kLabel2{16, 56};
constexpr QPoint kLabel3{16, 88};

// The first image, width pixels wide, of a button picture, with the colour of its lower-left
// pixel transparent.
QIcon ButtonPicture(const QString& resource, int width) {
  const QImage image(resource);
  if (image.isNull()) {
    return {};
  }
  const QColor transparent = image.pixelColor(0, image.height() - 1);
  QPixmap picture = QPixmap::fromImage(image.copy(0, 0, width, image.height()));
  picture.setMask(picture.createMaskFromColor(transparent, Qt::MaskInColor));
  return QIcon(picture);
}

}  // namespace

MainWindow::MainWindow(std::u16string executablePath, QString title)
    : title_(std::move(title)),
      label1_(QStringLiteral("Mal:"), this),
      label2_(QStringLiteral("Xml:"), this),
      label3_(QStringLiteral("Printer:"), this),
      malButton_(this),
      xmlButton_(this),
      printerButton_(this),
      mal_(QStringLiteral("Mal"), this),
      xml_(QStringLiteral("Xml"), this),
      printer_(QStringLiteral("Printer"), this),
      bottomPanel_(this),
      generer_(QStringLiteral("Generer"), &bottomPanel_),
      avslutt_(QStringLiteral("Avslutt"), &bottomPanel_),
      openDialog_(this),
      saveDialog_(this),
      form_(*this, std::move(executablePath)) {
  setWindowTitle(QStringLiteral("Lage printerfil"));
  setWindowIcon(QIcon(QStringLiteral(":/tandrel/tandrel.png")));
  // A fixed size, as the design's single border: the window is not resized by dragging.
  setFixedSize(kClientWidth, kClientHeight);
  QFont font = QApplication::font();
  font.setPixelSize(kFontPixels);
  setFont(font);

  const std::pair<QLabel*, QPoint> labels[] = {
      {&label1_, kLabel1}, {&label2_, kLabel2}, {&label3_, kLabel3}};
  for (const auto& [label, place] : labels) {
    label->setTextFormat(Qt::PlainText);
    label->adjustSize();
    label->move(place);
  }

  const QIcon browse = ButtonPicture(QStringLiteral(":/tandrel/browse.bmp"), 16);
  const std::pair<QToolButton*, QRect> browseButtons[] = {
      {&malButton_, kMalButton}, {&xmlButton_, kXmlButton}, {&printerButton_, kPrinterButton}};
  for (const auto& [button, place] : browseButtons) {
    button->setGeometry(place);
    button->setIcon(browse);
    button->setIconSize(QSize(16, 16));
    // Browsing is done with the mouse: the speed buttons take no focus.
    button->setFocusPolicy(Qt::NoFocus);
  }
  malButton_.setObjectName(QStringLiteral("MalButton"));
  xmlButton_.setObjectName(QStringLiteral("XmlButton"));
  printerButton_.setObjectName(QStringLiteral("PrinterButton"));

  const std::pair<QLineEdit*, QRect> fields[] = {
      {&mal_, kMal}, {&xml_, kXml}, {&printer_, kPrinter}};
  for (const auto& [field, place] : fields) {
    field->setGeometry(place);
  }
  mal_.setObjectName(QStringLiteral("Mal"));
  xml_.setObjectName(QStringLiteral("Xml"));
  printer_.setObjectName(QStringLiteral("Printer"));

  // The strip along the bottom edge, with a raised one-pixel bevel.
  bottomPanel_.setObjectName(QStringLiteral("BottomPanel"));
  bottomPanel_.setFrameStyle(QFrame::Panel | QFrame::Raised);
  bottomPanel_.setLineWidth(1);
  bottomPanel_.setGeometry(0, kClientHeight - kBottomPanelHeight, kClientWidth, kBottomPanelHeight);
  generer_.setObjectName(QStringLiteral("GenererBtn"));
  generer_.setGeometry(kGenererBtn);
  generer_.setIcon(ButtonPicture(QStringLiteral(":/tandrel/tick.bmp"), 18));
  avslutt_.setObjectName(QStringLiteral("AvsluttBtn"));
  avslutt_.setGeometry(kAvsluttBtn);
  avslutt_.setIcon(ButtonPicture(QStringLiteral(":/tandrel/door.bmp"), 18));
  for (QPushButton* button : {&generer_, &avslutt_}) {
    button->setIconSize(QSize(18, 18));
    // Enter on a focused button presses that button.
    button->setAutoDefault(true);
  }

  setTabOrder(&mal_, &xml_);
  setTabOrder(&xml_, &printer_);
  setTabOrder(&printer_, &generer_);
  setTabOrder(&generer_, &avslutt_);

  // The dialogs check nothing: any name may be confirmed, an existing file is taken without
  // a question, and no extension is added. Qt's own dialogs, since the desktop's dialogs do
  // not all keep to these rules (some open only existing files, some ask before replacing).
  for (QFileDialog* dialog : {&openDialog_, &saveDialog_}) {
    dialog->setOption(QFileDialog::DontUseNativeDialog);
  }
  openDialog_.setAcceptMode(QFileDialog::AcceptOpen);
  openDialog_.setFileMode(QFileDialog::AnyFile);
  saveDialog_.setAcceptMode(QFileDialog::AcceptSave);
  saveDialog_.setFileMode(QFileDialog::AnyFile);
  saveDialog_.setOption(QFileDialog::DontConfirmOverwrite);

  QObject::connect(&malButton_, &QToolButton::clicked, this,
                   [this] { Guard([this] { form_.MalButtonClick(); }); });
  QObject::connect(&xmlButton_, &QToolButton::clicked, this,
                   [this] { Guard([this] { form_.XmlButtonClick(); }); });
  QObject::connect(&printerButton_, &QToolButton::clicked, this,
                   [this] { Guard([this] { form_.PrinterButtonClick(); }); });
  QObject::connect(&generer_, &QPushButton::clicked, this,
                   [this] { Guard([this] { form_.GenererBtnClick(); }); });
  // The same path as the close box: closing the main window ends the program.
  QObject::connect(&avslutt_, &QPushButton::clicked, this, &QWidget::close);
}

void MainWindow::ShowCentred() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect place(QPoint(), frameSize());
    place.moveCenter(screen->geometry().center());
    move(place.topLeft());
  }
  show();
  mal_.setFocus(Qt::ActiveWindowFocusReason);
  mal_.selectAll();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool plain =
      (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
  QWidget* focus = focusWidget();
  if (enter && plain && (focus == &mal_ || focus == &xml_ || focus == &printer_)) {
    generer_.click();
    return;
  }
  // Escape and everything else: nothing (no button cancels the window).
  event->ignore();
}

QLineEdit& MainWindow::Field(PathField field) noexcept {
  switch (field) {
    case PathField::Xml:
      return xml_;
    case PathField::Printer:
      return printer_;
    case PathField::Mal:
      break;
  }
  return mal_;
}

const QLineEdit& MainWindow::Field(PathField field) const noexcept {
  return const_cast<MainWindow*>(this)->Field(field);
}

std::u16string MainWindow::FieldText(PathField field) const {
  return FromQString(Field(field).text());
}

void MainWindow::SetFieldText(PathField field, const std::u16string& text) {
  Field(field).setText(ToQString(text));
}

std::optional<std::u16string> MainWindow::Execute(QFileDialog& dialog, QString& fileName,
                                                  const std::u16string& initialDir) {
  const QString folder = ToQString(initialDir);
  if (QFileInfo(folder).isDir()) {
    dialog.setDirectory(folder);
  }
  // The dialog proposes the last name confirmed in it, where it lies in the folder the dialog
  // opens in (a name from elsewhere would take the dialog away from that folder).
  const bool proposed = !fileName.isEmpty() &&
                        QFileInfo(fileName).absolutePath() == dialog.directory().absolutePath();
  dialog.selectFile(proposed ? QFileInfo(fileName).fileName() : QString());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  fileName = dialog.selectedFiles().front();
  return FromQString(fileName);
}

std::optional<std::u16string> MainWindow::ExecuteOpenDialog(const std::u16string& initialDir) {
  return Execute(openDialog_, openFileName_, initialDir);
}

std::optional<std::u16string> MainWindow::ExecuteSaveDialog(const std::u16string& initialDir) {
  return Execute(saveDialog_, saveFileName_, initialDir);
}

void MainWindow::SetCursor(TCursor cursor) {
  const bool wait = cursor == crHourGlass;
  if (wait == waitPointer_) {
    return;
  }
  waitPointer_ = wait;
  if (wait) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

namespace {

// A modal box with the text as it is and one plain "OK" (no picture on the button, which
// some styles add).
void ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* owner) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Ok)->setIcon(QIcon());
  box.exec();
}

}  // namespace

void MainWindow::ShowMessage(const std::u16string& text) {
  ShowBox(QMessageBox::NoIcon, title_, ToQString(text), this);
}

void MainWindow::ShowError(const std::u16string& text) {
  // Owned by the active window of the program (a dialog that failed, or the main window).
  QWidget* owner = QApplication::activeWindow();
  ShowBox(QMessageBox::Critical, title_, ToQString(text), owner != nullptr ? owner : this);
}

}  // namespace tandrel::qt
