#include "shell/service_registry.h"

#include <cxxabi.h>

#include <cstdlib>

namespace pebbla::shell {

QString ServiceRegistryException::detail() const {
    QString kind;
    switch (kind_) {
        case Kind::notRegistered:
            kind = QStringLiteral("notRegistered");
            break;
        case Kind::alreadyRegistered:
            kind = QStringLiteral("alreadyRegistered");
            break;
        case Kind::cycle:
            kind = QStringLiteral("cycle");
            break;
        case Kind::builtNothing:
            kind = QStringLiteral("builtNothing");
            break;
        case Kind::tornDown:
            kind = QStringLiteral("tornDown");
            break;
    }
    return kind + QStringLiteral(": ") + service_;
}

ServiceRegistry::~ServiceRegistry() {
    tearDown();
}

QString ServiceRegistry::demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

void ServiceRegistry::add(Key key, Kind kind, ErasedBuilder builder) {
    auto found = entries_.find(key.id);
    if (found != entries_.end()) {
        if (!reassignmentAllowed_) {
            throw ServiceRegistryException(ServiceRegistryException::Kind::alreadyRegistered, key.name);
        }
        // The replaced entry's instance, if any was built, stays owned by the creation list until teardown:
        // whatever was built from it may still hold it.
        found->second = Entry{kind, std::move(builder), nullptr, false};
        return;
    }
    entries_.emplace(std::move(key.id), Entry{kind, std::move(builder), nullptr, false});
}

std::shared_ptr<void> ServiceRegistry::resolveErased(const Key& key) {
    if (tornDown_) throw ServiceRegistryException(ServiceRegistryException::Kind::tornDown, key.name);
    const auto found = entries_.find(key.id);
    if (found == entries_.end()) {
        throw ServiceRegistryException(ServiceRegistryException::Kind::notRegistered, key.name);
    }
    Entry& entry = found->second;
    if (entry.instance) return entry.instance;
    if (entry.building) {
        QString path;
        bool inCycle = false;
        for (const QString& name : resolving_) {
            inCycle = inCycle || name == key.name;
            if (!inCycle) continue;
            path += name + QStringLiteral(" -> ");
        }
        throw ServiceRegistryException(ServiceRegistryException::Kind::cycle, path + key.name);
    }

    // The entry may be replaced while its builder runs (a builder registering is a programming error, but
    // must not leave a dangling reference), so the builder is copied and the entry looked up again after.
    const ErasedBuilder builder = entry.builder;
    const Kind kind = entry.kind;
    entry.building = true;
    resolving_.push_back(key.name);
    struct Unwind {
        ServiceRegistry& registry;
        const Id& id;
        ~Unwind() {
            registry.resolving_.pop_back();
            const auto again = registry.entries_.find(id);
            if (again != registry.entries_.end()) again->second.building = false;
        }
    };
    std::shared_ptr<void> built;
    {
        Unwind unwind{*this, key.id};
        built = builder(*this);
    }
    if (!built) throw ServiceRegistryException(ServiceRegistryException::Kind::builtNothing, key.name);
    if (kind == Kind::lazySingleton) {
        created_.push_back(built);
        const auto again = entries_.find(key.id);
        if (again != entries_.end() && again->second.kind == Kind::lazySingleton)
            again->second.instance = built;
    }
    return built;
}

void ServiceRegistry::tearDown() {
    tornDown_ = true;
    for (auto& [id, entry] : entries_) entry.instance.reset();
    while (!created_.empty()) {
        // Released one at a time, so a destructor that still looks at the registry finds it consistent.
        std::shared_ptr<void> last = std::move(created_.back());
        created_.pop_back();
        last.reset();
    }
}

}  // namespace pebbla::shell
