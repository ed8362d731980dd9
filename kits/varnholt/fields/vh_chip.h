#pragma once

#include "kits/varnholt/controls/vh_interactive.h"

#include <QString>

#include <functional>

namespace pebbla::varnholt {

class VhFillAnimation;

class VhCloseButton;

// A rounded label, removable when it has a remove action: then a close button follows the label, and
// Delete or Backspace remove it while it has the keyboard focus (the note editor's tags).
class VhChip : public VhInteractive {
    Q_OBJECT
  public:
    VhChip(QString label, std::function<void()> onRemove, QString removeLabel, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    bool isRemovable() const { return static_cast<bool>(onRemove_); }
    bool isHovered() const { return states().testFlag(VhInteractionState::hovered); }
    QWidget* removeButton() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QString label_;
    std::function<void()> onRemove_;
    VhCloseButton* close_ = nullptr;
    VhFillAnimation* fill_;
};

}  // namespace pebbla::varnholt
