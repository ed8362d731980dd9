#pragma once

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace pebbla::settings {

// How a page's text line looks; the look follows the theme of the place the label ends up in.
enum class PageText { caption, body, secondary, heading, bold, sample };

// A plain-text label that wraps (catalogue texts and user values alike are never rich text).
inline QLabel* pageLabel(QWidget* parent, PageText role, const QString& text = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(role != PageText::heading);
    brisquel::BqThemeHub::restyleOnChange(label, [label, role] {
        brisquel::BqTextStyle style;
        switch (role) {
            case PageText::caption:
                style = brisquel::BqTypography::caption12(label);
                break;
            case PageText::body:
                style = brisquel::BqTypography::body14(label);
                break;
            case PageText::secondary:
                style = brisquel::BqTypography::small12(label);
                break;
            case PageText::heading:
                style = brisquel::BqTypography::heading16(label);
                break;
            case PageText::bold:
                style = brisquel::BqTypography::strong14(label);
                break;
            case PageText::sample:
                style = brisquel::BqTypography::regular16(label);
                break;
        }
        if (role != PageText::sample) label->setFont(style.font);
        QPalette colours = label->palette();
        const auto palette = brisquel::BqPalette::of(label);
        const bool muted = role == PageText::caption || role == PageText::secondary;
        colours.setColor(QPalette::WindowText, (muted ? palette.mutedText : palette.text).toQColor());
        label->setPalette(colours);
    });
    return label;
}

inline QVBoxLayout* pageColumn(QWidget* page, int spacing = 0) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// A title over a wrapping subtitle, the button at the right of the title line: long translations wrap
// instead of being cut.
inline QWidget* actionRow(QWidget* parent, const QString& title, const QString& subtitle, QWidget* button) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    auto* texts = new QWidget(row);
    auto* column = pageColumn(texts, 2);
    column->addWidget(pageLabel(texts, PageText::bold, title));
    column->addWidget(pageLabel(texts, PageText::secondary, subtitle));
    line->addWidget(texts, 1, Qt::AlignTop);
    button->setParent(row);
    line->addWidget(button, 0, Qt::AlignTop);
    return row;
}

}  // namespace pebbla::settings
