#pragma once

#include "kits/brisquel/bq_icons.h"
#include "kits/varnholt/vh_interactive.h"

#include <QString>

#include <functional>

namespace pebbla::varnholt::detail {

// The small buttons the panes, bars and inputs of this part of the kit are built from: a square icon
// button, the round close button and the count badge. They paint the kit's looks for their states.
class PaneIconButton : public VhInteractive {
    Q_OBJECT
public:
    PaneIconButton(brisquel::BqIcons icon, QString tooltip, int size, std::function<void()> action,
                   QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;

private:
    brisquel::BqIcons icon_;
    int size_;
};

class PaneCloseButton : public VhInteractive {
    Q_OBJECT
public:
    PaneCloseButton(QString tooltip, std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;
};

// A text button of the "text" kind: the label in the accent colour on no fill.
class PaneTextButton : public VhInteractive {
    Q_OBJECT
public:
    PaneTextButton(QString label, std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    const QString& label() const { return label_; }

protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;

private:
    QString label_;
};

// "999+" above 999, else the count.
QString badgeText(long long count);

class PaneBadge : public QWidget {
    Q_OBJECT
public:
    PaneBadge(long long count, QString spokenLabel, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString text() const { return badgeText(count_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    long long count_;
};

}  // namespace pebbla::varnholt::detail
