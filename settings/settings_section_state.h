#pragma once

#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace pebbla::settings {

enum class SettingsSaveStatus { ready, saving, saved, failed };
// "SettingsSaveStatus.saved" and likewise.
QString toString(SettingsSaveStatus status);

// What a draft section holds: the stored value, the value being edited, where its save stands and how
// many saves have finished.
template <typename T>
struct SectionValue {
    std::optional<T> saved;
    std::optional<T> draft;
    SettingsSaveStatus status = SettingsSaveStatus::ready;
    int saves = 0;

    bool dirty() const { return draft.has_value() && draft != saved; }
    friend bool operator==(const SectionValue&, const SectionValue&) = default;
};

// The notice half of a section state, so views can connect to it without knowing T.
class SettingsSectionNotifier : public QObject {
    Q_OBJECT
  signals:
    void changed();
};

// The draft-and-save machinery of a settings page that writes only on "Update": loads the stored value
// unless the user has unsaved edits, edits the draft, saves once at a time and keeps the draft when the
// write fails. After close() nothing is published any more, whatever a pending read or write answers.
template <typename T>
class SettingsSectionState : public SettingsSectionNotifier {
  public:
    using Reader = std::function<QCoro::Task<T>()>;
    using Writer = std::function<QCoro::Task<void>(T saved, T draft)>;

    SettingsSectionState(Reader read, Writer write) : read_(std::move(read)), write_(std::move(write)) {}

    const SectionValue<T>& value() const { return value_; }
    bool closed() const { return closed_; }

    QCoro::Task<void> load() {
        if (closed_ || busyOrDirty()) co_return;
        QPointer<SettingsSectionNotifier> self(this);
        std::optional<T> read;
        try {
            auto reading = read_();
            read = co_await std::move(reading);
        } catch (...) {
            runtime::logFailure(runtime::area::configuracoes, u"falha ao ler uma seção",
                                runtime::errorKindName(std::current_exception()));
            co_return;
        }
        if (!self || closed_ || busyOrDirty()) co_return;
        publish({read, read, SettingsSaveStatus::ready, value_.saves});
    }

    void edit(const std::function<T(const T&)>& change) {
        if (closed_ || !value_.draft || value_.status == SettingsSaveStatus::saving) return;
        publish({value_.saved, change(*value_.draft), SettingsSaveStatus::ready, value_.saves});
    }

    // Writes the draft when it differs from the stored value; a second call while a save runs does
    // nothing. True when a write ran and succeeded.
    QCoro::Task<bool> save() {
        const auto saved = value_.saved;
        const auto draft = value_.draft;
        if (closed_ || !saved || !draft || value_.status == SettingsSaveStatus::saving || *draft == *saved)
            co_return false;
        QPointer<SettingsSectionNotifier> self(this);
        publish({saved, draft, SettingsSaveStatus::saving, value_.saves});
        bool ok = true;
        try {
            auto writing = write_(*saved, *draft);
            co_await std::move(writing);
        } catch (...) {
            ok = false;
            runtime::logFailure(runtime::area::configuracoes, u"falha ao gravar uma seção",
                                runtime::errorKindName(std::current_exception()));
        }
        if (!self || closed_) co_return ok;
        publish({ok ? draft : saved, draft, ok ? SettingsSaveStatus::saved : SettingsSaveStatus::failed,
                 value_.saves + 1});
        co_return ok;
    }

    void revert() {
        if (closed_ || !value_.saved || value_.status == SettingsSaveStatus::saving) return;
        publish({value_.saved, value_.saved, SettingsSaveStatus::ready, value_.saves});
    }

    // Holds the page as if saving while something before the write runs (the privacy section's
    // prompt), and gives it back; the draft and the count stay.
    void setHeld(bool held) {
        if (closed_) return;
        publish({value_.saved, value_.draft, held ? SettingsSaveStatus::saving : SettingsSaveStatus::ready,
                 value_.saves});
    }

    void close() { closed_ = true; }

  private:
    bool busyOrDirty() const { return value_.status == SettingsSaveStatus::saving || value_.dirty(); }
    void publish(SectionValue<T> next) {
        if (next == value_) return;
        value_ = std::move(next);
        emit changed();
    }

    Reader read_;
    Writer write_;
    SectionValue<T> value_;
    bool closed_ = false;
};

}  // namespace pebbla::settings
