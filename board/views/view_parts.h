#pragma once

#include "board/board_pane_models.h"
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/vh_enums.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace pebbla::varnholt {
class VhButton;
}

namespace pebbla::board {

using TextStyleOf = std::function<brisquel::BqTextStyle(const QWidget*)>;

// A label that shows its text as plain text (a user value never becomes markup) in a kit style,
// following theme changes.
QLabel* themedLabel(const QString& text, QWidget* parent, TextStyleOf style, bool wrap);

// One line that ends in an ellipsis when it is too narrow; its text is also its accessible name.
class ElidedLine : public QWidget {
    Q_OBJECT
  public:
    ElidedLine(QString text, TextStyleOf style, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // Left (the default) or right; the vertical centre stays.
    void setAlignment(Qt::Alignment alignment);
    // The text as painted at the current width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    TextStyleOf style_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

// An icon of the kit in the place's text colour, as a mark beside or above text (not a control).
class IconMark : public QWidget {
    Q_OBJECT
  public:
    IconMark(brisquel::BqIcons icon, int size, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    brisquel::BqIcons icon_;
    int size_;
};

brisquel::BqIcons iconOf(EmptyStateIcon icon);

// A kit button with its element key.
varnholt::VhButton* keyedButton(const QString& label, const QString& key, varnholt::VhButtonKind kind,
                                std::function<void()> action, QWidget* parent = nullptr);

// Deletes every child widget of `host` and its layout items (rebuilt panels).
void clearLayout(QWidget* host);

}  // namespace pebbla::board
