// The Linux preview window "Forhåndsvisning": the label of PreviewForm as a QImage, fitted to
// the window or one dot a pixel, the buttons to page and zoom, and the notes under it.
#pragma once

#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QWidget>
#include <functional>

#include "ui/preview_form.h"

namespace tandrel::qt {

// The 1-bit label as Qt's 1-bit image: a set dot black, the others white.
QImage LabelImage(const LabelPicture& label);

// Draws the label: fitted to its size, or one dot a pixel inside the scroll area.
class LabelCanvas final : public QWidget {
 public:
  explicit LabelCanvas(QWidget* parent) : QWidget(parent) {}
  void SetLabel(QImage image, PreviewZoom zoom);
  const QImage& Image() const noexcept { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  PreviewZoom zoom_ = PreviewZoom::kFit;
};

class PreviewWindow final : public QWidget {
 public:
  // update fills the form from the main window's fields as they stand. owner: the main
  // window, which the preview window stays in front of and closes with.
  PreviewWindow(std::function<void(PreviewForm&)> update, QWidget* owner);

  PreviewForm& Form() noexcept { return form_; }
  // Shows the window (the first time beside its owner, where it fits on the owner's screen)
  // and brings it to the front.
  void Show();
  // Fills the form anew and shows it.
  void Refresh();

 private:
  // Shows what the form holds now.
  void ShowForm();

  std::function<void(PreviewForm&)> update_;
  PreviewForm form_;
  // The controls, children of the window; each leaves its parent (and the canvas its scroll
  // area) when it goes, before the window does.
  QGridLayout layout_;
  QPushButton previous_;
  QLabel page_;
  QPushButton next_;
  QPushButton zoom_;
  QScrollArea area_;
  LabelCanvas canvas_;
  QLabel notes_;
  // The keys, wherever the focus is in the window: F5 updates; Left or Page Up the previous
  // label, Right or Page Down the next; Escape closes.
  QShortcut updateKey_;
  QShortcut previousKeys_;
  QShortcut nextKeys_;
  QShortcut closeKey_;
  bool shown_ = false;
};

}  // namespace tandrel::qt
