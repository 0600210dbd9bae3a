#include "ui/qt/main_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace tandrel::qt {

namespace {

std::u16string FromQString(const QString& text) {
  return text.toStdU16String();
}

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QRect ToQRect(const DesignRect& place) {
  return QRect(place.left, place.top, place.width, place.height);
}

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

QIcon ButtonPicture(ControlPicture picture) {
  switch (picture) {
    case ControlPicture::Browse:
      return ButtonPicture(QStringLiteral(":/tandrel/browse.bmp"), PictureWidth(picture));
    case ControlPicture::Ok:
      return ButtonPicture(QStringLiteral(":/tandrel/tick.bmp"), PictureWidth(picture));
    case ControlPicture::Close:
      return ButtonPicture(QStringLiteral(":/tandrel/door.bmp"), PictureWidth(picture));
    case ControlPicture::None:
      break;
  }
  return {};
}

}  // namespace

MainWindow::MainWindow(std::u16string executablePath, QString title)
    : title_(std::move(title)),
      openDialog_(this),
      saveDialog_(this),
      form_(*this, std::move(executablePath)),
      previewKey_(QKeySequence(Qt::Key_F5), this) {
  setWindowTitle(ToQString(kWindowCaption));
  setWindowIcon(QIcon(QStringLiteral(":/tandrel/tandrel.png")));
  // A fixed size, as the design's single border: the window is not resized by dragging.
  setFixedSize(kClientWidth, kClientHeight);
  QFont font = QApplication::font();
  font.setPixelSize(kFontPixels);
  setFont(font);

  QWidget* bottomPanel = nullptr;
  QWidget* previousTabStop = nullptr;
  for (const ControlDesign& design : WindowControls()) {
    QWidget& control = CreateControl(design, design.inBottomPanel ? *bottomPanel : *this);
    if (design.role == ControlRole::BottomPanel) {
      bottomPanel = &control;
    }
    // The design lists the tab stops in their tab order.
    if (design.tabOrder >= 0) {
      if (previousTabStop != nullptr) {
        setTabOrder(previousTabStop, &control);
      }
      previousTabStop = &control;
    }
    Connect(design, control);
  }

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

  QObject::connect(&previewKey_, &QShortcut::activated, this, [this] { OpenPreview(); });
  // An open preview follows every run of "Generer".
  form_.SetAfterRun([this] {
    if (preview_ && preview_->isVisible()) {
      Guard([this] { preview_->Refresh(); });
    }
  });
}

MainWindow::~MainWindow() {
  // Children before their parents: a parent would delete its children with itself.
  while (!controls_.empty()) {
    controls_.pop_back();
  }
}

QWidget& MainWindow::CreateControl(const ControlDesign& design, QWidget& parent) {
  const QString text = ToQString(design.text);
  std::unique_ptr<QWidget> control;
  switch (design.kind) {
    case ControlKind::Label: {
      auto label = std::make_unique<QLabel>(text, &parent);
      label->setTextFormat(Qt::PlainText);
      // The label takes the size of its text in the window's font.
      label->adjustSize();
      label->move(design.place.left, design.place.top);
      control = std::move(label);
      break;
    }
    case ControlKind::Edit: {
      auto edit = std::make_unique<QLineEdit>(text, &parent);
      edit->setGeometry(ToQRect(design.place));
      fields_[static_cast<std::size_t>(design.field)] = edit.get();
      control = std::move(edit);
      break;
    }
    case ControlKind::SpeedButton: {
      auto button = std::make_unique<QToolButton>(&parent);
      button->setGeometry(ToQRect(design.place));
      button->setIcon(ButtonPicture(design.picture));
      button->setIconSize(QSize(PictureWidth(design.picture), PictureWidth(design.picture)));
      // Speed buttons are pressed with the mouse: they take no focus.
      button->setFocusPolicy(Qt::NoFocus);
      control = std::move(button);
      break;
    }
    case ControlKind::Panel: {
      // The strip along the bottom edge, as wide as the window, with a raised one-pixel bevel.
      auto panel = std::make_unique<QFrame>(&parent);
      panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
      panel->setLineWidth(1);
      panel->setGeometry(0, kClientHeight - design.place.height, kClientWidth, design.place.height);
      control = std::move(panel);
      break;
    }
    case ControlKind::Button: {
      auto button = std::make_unique<QPushButton>(text, &parent);
      button->setGeometry(ToQRect(design.place));
      button->setIcon(ButtonPicture(design.picture));
      button->setIconSize(QSize(PictureWidth(design.picture), PictureWidth(design.picture)));
      // Enter on a focused button presses that button.
      button->setAutoDefault(true);
      if (design.role == ControlRole::Generate) {
        generateButton_ = button.get();
      }
      control = std::move(button);
      break;
    }
  }
  control->setObjectName(
      QString::fromLatin1(design.name.data(), static_cast<qsizetype>(design.name.size())));
  controls_.push_back(std::move(control));
  return *controls_.back();
}

void MainWindow::Connect(const ControlDesign& design, QWidget& control) {
  auto* button = qobject_cast<QAbstractButton*>(&control);
  if (button == nullptr) {
    return;
  }
  switch (design.role) {
    case ControlRole::Browse:
      QObject::connect(button, &QAbstractButton::clicked, this, [this, field = design.field] {
        Guard([this, field] {
          switch (field) {
            case PathField::Mal:
              form_.MalButtonClick();
              break;
            case PathField::Xml:
              form_.XmlButtonClick();
              break;
            case PathField::Printer:
              form_.PrinterButtonClick();
              break;
          }
        });
      });
      break;
    case ControlRole::Generate:
      QObject::connect(button, &QAbstractButton::clicked, this,
                       [this] { Guard([this] { form_.GenererBtnClick(); }); });
      break;
    case ControlRole::Close:
      // The same path as the close box: closing the main window ends the program.
      QObject::connect(button, &QAbstractButton::clicked, this, &QWidget::close);
      break;
    default:
      break;
  }
}

void MainWindow::ShowCentred() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect place(QPoint(), frameSize());
    place.moveCenter(screen->geometry().center());
    move(place.topLeft());
  }
  show();
  QLineEdit& first = Field(PathField::Mal);
  first.setFocus(Qt::ActiveWindowFocusReason);
  first.selectAll();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool plain =
      (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
  QWidget* focus = focusWidget();
  if (enter && plain && std::ranges::find(fields_, focus) != fields_.end()) {
    generateButton_->click();
    return;
  }
  // Escape and everything else: nothing (no button cancels the window).
  event->ignore();
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  const QAction* preview = menu.addAction(ToQString(kPreviewMenuItem));
  if (menu.exec(event->globalPos()) == preview) {
    OpenPreview();
  }
}

void MainWindow::OpenPreview() {
  Guard([this] {
    if (!preview_) {
      preview_ = std::make_unique<PreviewWindow>(
          [this](PreviewForm& preview) { Guard([&] { form_.UpdatePreview(preview); }); }, this);
    }
    preview_->Show();
    preview_->Refresh();
  });
}

QLineEdit& MainWindow::Field(PathField field) const noexcept {
  return *fields_[static_cast<std::size_t>(field)];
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
