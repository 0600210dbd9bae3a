/*
 * Shows the state of a PreviewForm in Qt widgets and turns clicks and keys into calls on that
 * form. Each such step changes the form first and then calls ShowForm, which sets the widgets anew
 * from it, so the widgets hold no paging or zoom state of their own. Refresh does the same after
 * the update callback has refilled the form. The label travels from packed dots through LabelImage
 * to the canvas, which scales it only when painting.
 */
#include "ui/qt/preview_window.h"

#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cstring>
#include <utility>

namespace tandrel::qt {

namespace {

QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The window's size when it first opens, and the room around the label.
constexpr int kStartWidth = 520;
constexpr int kStartHeight = 720;

}  // namespace

QImage LabelImage(const LabelPicture& label) {
  QImage image(label.width, label.height, QImage::Format_Mono);
  // A zero width or height, or a failed allocation, gives a null image, for which the canvas
  // paints only its background.
  if (image.isNull()) {
    return {};
  }
  // A set bit is a black dot: index 0 is white and index 1 black.
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  // Rows of dots are padded to whole bytes, while QImage aligns its lines to four: 812 dots take
  // 102 bytes here but 104 in the image, so rows are copied one at a time.
  const auto rowBytes = static_cast<std::size_t>((label.width + 7) / 8);
  for (int y = 0; y < label.height; ++y) {
    std::memcpy(image.scanLine(y), label.dots.data() + static_cast<std::size_t>(y) * rowBytes,
                rowBytes);
  }
  return image;
}

void LabelCanvas::SetLabel(QImage image, PreviewZoom zoom) {
  image_ = std::move(image);
  zoom_ = zoom;
  update();
}

void LabelCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Mid));
  if (image_.isNull()) {
    return;
  }
  // A 400 x 600 label fitted in a 520 x 660 canvas scales by min(1.3, 1.1) to 440 x 660 and starts
  // at x = 40, y = 0.
  const PictureSize drawn = DrawnSize(image_.width(), image_.height(), zoom_, {width(), height()});
  const QRect place((width() - drawn.width) / 2, (height() - drawn.height) / 2, drawn.width,
                    drawn.height);
  // Smoothing is for scaled labels; at one to one it stays off to keep the dots sharp.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ == PreviewZoom::kFit);
  painter.drawImage(place, image_);
}

PreviewWindow::PreviewWindow(std::function<void(PreviewForm&)> update, QWidget* owner)
    : QWidget(owner, Qt::Window),
      update_(std::move(update)),
      layout_(this),
      previous_(QStringLiteral("< Forrige"), this),
      page_(this),
      next_(QStringLiteral("Neste >"), this),
      zoom_(this),
      area_(this),
      canvas_(&area_),
      notes_(this),
      updateKey_(QKeySequence(Qt::Key_F5), this),
      previousKeys_(this),
      nextKeys_(this),
      closeKey_(QKeySequence(Qt::Key_Escape), this) {
  setWindowTitle(ToQString(kPreviewCaption));
  setObjectName(QStringLiteral("Forhandsvisning"));
  resize(kStartWidth, kStartHeight);
  previous_.setObjectName(QStringLiteral("Forrige"));
  next_.setObjectName(QStringLiteral("Neste"));
  zoom_.setObjectName(QStringLiteral("Zoom"));
  page_.setObjectName(QStringLiteral("Side"));
  notes_.setObjectName(QStringLiteral("Merknader"));
  canvas_.setObjectName(QStringLiteral("Etikett"));
  page_.setTextFormat(Qt::PlainText);
  notes_.setTextFormat(Qt::PlainText);
  notes_.setWordWrap(true);
  notes_.setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The scroll area deletes the widget it holds, so canvas_, a member, must be destroyed before
  // area_.
  area_.setWidget(&canvas_);
  area_.setAlignment(Qt::AlignCenter);

  layout_.addWidget(&previous_, 0, 0);
  layout_.addWidget(&page_, 0, 1);
  layout_.addWidget(&next_, 0, 2);
  layout_.addWidget(&zoom_, 0, 4);
  // The empty column 3 takes the spare width and pushes the zoom button to the right edge.
  layout_.setColumnStretch(3, 1);
  layout_.addWidget(&area_, 1, 0, 1, 5);
  layout_.setRowStretch(1, 1);
  layout_.addWidget(&notes_, 2, 0, 1, 5);

  QObject::connect(&previous_, &QPushButton::clicked, this, [this] {
    form_.PreviousClick();
    ShowForm();
  });
  QObject::connect(&next_, &QPushButton::clicked, this, [this] {
    form_.NextClick();
    ShowForm();
  });
  QObject::connect(&zoom_, &QPushButton::clicked, this, [this] {
    form_.ZoomClick();
    ShowForm();
  });
  previousKeys_.setKeys({QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_PageUp)});
  nextKeys_.setKeys({QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_PageDown)});
  QObject::connect(&updateKey_, &QShortcut::activated, this, [this] { Refresh(); });
  // The keys go through click(), which does nothing on a disabled button, so they stop at the
  // first and last label as the mouse does.
  QObject::connect(&previousKeys_, &QShortcut::activated, &previous_, &QPushButton::click);
  QObject::connect(&nextKeys_, &QShortcut::activated, &next_, &QPushButton::click);
  QObject::connect(&closeKey_, &QShortcut::activated, this, &QWidget::close);
  ShowForm();
}

void PreviewWindow::Show() {
  // Only the first opening places the window; later ones leave it where the user put it. With the
  // owner's right edge at 1800 on a 1920-wide screen, x is held to 1919 - 520 = 1399.
  if (!shown_) {
    shown_ = true;
    if (const QWidget* owner = parentWidget(); owner != nullptr && owner->screen() != nullptr) {
      const QRect work = owner->screen()->availableGeometry();
      const QRect beside = owner->frameGeometry();
      move(std::clamp(beside.right() + 1, work.left(), std::max(work.right() - width(), 0)),
           std::clamp(beside.top(), work.top(), std::max(work.bottom() - height(), 0)));
    }
  }
  show();
  raise();
  activateWindow();
}

void PreviewWindow::Refresh() {
  // The main window's callback shows its own failures and returns, so ShowForm runs after a failed
  // update too.
  update_(form_);
  ShowForm();
}

void PreviewWindow::ShowForm() {
  const LabelPicture* label = form_.CurrentLabel();
  const PreviewZoom zoom = form_.Zoom();
  // LabelImage copies the dots, so the canvas does not depend on the label's memory after the
  // form's next update.
  canvas_.SetLabel(label != nullptr ? LabelImage(*label) : QImage(), zoom);
  // Fitted, the canvas follows the scroll area's size; one to one, it is the label's size and
  // the scroll area scrolls.
  area_.setWidgetResizable(zoom == PreviewZoom::kFit);
  // The size is set only after resizing by the scroll area is off, or the area would override it.
  if (zoom == PreviewZoom::kOneToOne && label != nullptr) {
    canvas_.resize(label->width, label->height);
  }
  page_.setText(ToQString(form_.PageText()));
  previous_.setEnabled(form_.HasPrevious());
  next_.setEnabled(form_.HasNext());
  zoom_.setText(ToQString(form_.ZoomButtonText()));
  QString notes;
  for (const std::u16string& note : form_.Notes()) {
    notes += (notes.isEmpty() ? QString() : QStringLiteral("\n")) + ToQString(note);
  }
  notes_.setText(notes);
  // Hidden when empty, the notes leave their row's height to the label.
  notes_.setVisible(!notes.isEmpty());
}

}  // namespace tandrel::qt
