#pragma once

#include "platform/runtime/named_error.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace pebbla::shell {

// Why the registry refused a registration or a lookup. The detail names the service (its C++ type and
// instance name), never a value of it.
class ServiceRegistryException : public runtime::NamedError {
  public:
    enum class Kind { notRegistered, alreadyRegistered, cycle, builtNothing, tornDown };

    ServiceRegistryException(Kind kind, QString service) : kind_(kind), service_(std::move(service)) {}

    QString typeName() const override { return QStringLiteral("ServiceRegistryException"); }
    // "notRegistered: pebbla::data::NotesDatabase", "cycle: A -> B -> A".
    QString detail() const override;

    Kind kind() const { return kind_; }
    const QString& service() const { return service_; }

  private:
    Kind kind_;
    QString service_;
};

// Every long-lived service of the program, keyed by the type callers resolve and an optional instance
// name. Nothing is built while registering: a lazy singleton is built at its first resolution and then
// kept for the life of the registry; a factory builds a new object at every resolution, which belongs to
// whoever resolved it. Builders resolve their inputs from the registry, so inputs are built depth first.
//
// Only the UI thread's event loop registers and resolves. The registry owns its singletons and destroys
// them in the reverse order of their creation in tearDown() (or its destructor), after the event loop
// has stopped, so a service never outlives what it was built from while the registry holds it.
class ServiceRegistry {
  public:
    template <typename T>
    using Builder = std::function<std::shared_ptr<T>(ServiceRegistry&)>;

    ServiceRegistry() = default;
    ~ServiceRegistry();
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    template <typename T>
    void registerLazySingleton(Builder<T> builder, const QString& instanceName = {}) {
        add(key<T>(instanceName), Kind::lazySingleton, erase<T>(std::move(builder)));
    }

    template <typename T>
    void registerFactory(Builder<T> builder, const QString& instanceName = {}) {
        add(key<T>(instanceName), Kind::factory, erase<T>(std::move(builder)));
    }

    // The service registered for T (and the instance name). Throws ServiceRegistryException when it is not
    // registered or its building comes back to itself, and passes on a builder's own exception; a lazy
    // singleton whose builder failed is built again at the next resolution.
    template <typename T>
    std::shared_ptr<T> resolve(const QString& instanceName = {}) {
        return std::static_pointer_cast<T>(resolveErased(key<T>(instanceName)));
    }

    // The lazy singleton if it has been built, else null; builds nothing.
    template <typename T>
    std::shared_ptr<T> resolveIfBuilt(const QString& instanceName = {}) const {
        const auto found = entries_.find(key<T>(instanceName).id);
        if (found == entries_.end()) return nullptr;
        return std::static_pointer_cast<T>(found->second.instance);
    }

    template <typename T>
    bool isRegistered(const QString& instanceName = {}) const {
        return entries_.count(key<T>(instanceName).id) != 0;
    }

    // Re-registration of a type already registered is refused unless this switch is on. Prefer
    // replaceRegistration(), which cannot leave it on.
    void setReassignmentAllowed(bool allowed) { reassignmentAllowed_ = allowed; }
    bool reassignmentAllowed() const { return reassignmentAllowed_; }

    // Runs `registration` with re-registration allowed and switches it off again afterwards, also when the
    // registration throws.
    template <typename F>
    void replaceRegistration(F&& registration) {
        struct Reset {
            ServiceRegistry& registry;
            ~Reset() { registry.reassignmentAllowed_ = false; }
        } reset{*this};
        reassignmentAllowed_ = true;
        std::forward<F>(registration)(*this);
    }

    // Destroys the singletons, the last built first. Resolving afterwards is an error.
    void tearDown();

    // The C++ name of T, as the registry's errors name it.
    template <typename T>
    static QString serviceName() {
        return demangle(typeid(T).name());
    }

  private:
    enum class Kind { lazySingleton, factory };
    using Id = std::pair<std::type_index, QString>;
    struct Key {
        Id id;
        QString name;  // for errors: "Type" or "Type \"instance\""
    };
    using ErasedBuilder = std::function<std::shared_ptr<void>(ServiceRegistry&)>;
    struct Entry {
        Kind kind;
        ErasedBuilder builder;
        std::shared_ptr<void> instance;
        bool building = false;
    };

    template <typename T>
    static Key key(const QString& instanceName) {
        QString name = serviceName<T>();
        if (!instanceName.isEmpty()) name += QStringLiteral(" \"") + instanceName + u'"';
        return {Id{std::type_index(typeid(T)), instanceName}, std::move(name)};
    }

    template <typename T>
    static ErasedBuilder erase(Builder<T> builder) {
        return [builder = std::move(builder)](ServiceRegistry& registry) -> std::shared_ptr<void> {
            return builder(registry);
        };
    }

    static QString demangle(const char* mangled);

    void add(Key key, Kind kind, ErasedBuilder builder);
    std::shared_ptr<void> resolveErased(const Key& key);

    std::map<Id, Entry> entries_;
    std::vector<QString> resolving_;              // names of the entries being built, outermost first
    std::vector<std::shared_ptr<void>> created_;  // singletons in creation order
    bool reassignmentAllowed_ = false;
    bool tornDown_ = false;
};

}  // namespace pebbla::shell
