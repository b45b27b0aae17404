#pragma once
// A host with its sample design open, a catalog for the browser's wrappers, and a recorder of the
// change signals that the browser hears.

#include "Support/HostFixture.h"

#include "CommandFramework/Commands/Command.h"

#include "datamodel/EntityDM.h"
#include "datamodel/EntityManager.h"

#include "Sessions/AssetSession.h"

#include "Model/Design/DesignTypes.h"
#include "Model/Transactions/Transaction.h"
#include "Replication/DataCatalog.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaProperty>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DataModelTest {

/// Writes down every change signal of the objects it watches, as a browser would hear it:
/// "Class.signal=value", where Class declares the signal and value is its property read after.
class SignalLog : public QObject {
    Q_OBJECT

public:
    void watch(QObject* object, const std::string& tag)
    {
        m_tags[object] = tag;
        const QMetaObject* meta = object->metaObject();
        const int slot = metaObject()->indexOfSlot("record()");
        for (int i = 0; i < meta->methodCount(); ++i)
            if (meta->method(i).methodType() == QMetaMethod::Signal && meta->method(i).name().endsWith("Changed"))
                QMetaObject::connect(object, i, this, slot);
    }

    /// The lines of one object, in order; emptied.
    std::vector<std::string> take(const std::string& tag) { return std::exchange(m_lines[tag], {}); }
    bool empty() const
    {
        for (const auto& [tag, lines] : m_lines)
            if (!lines.empty())
                return false;
        return true;
    }

public Q_SLOTS:
    void record()
    {
        QObject* object = sender();
        const QMetaMethod signal = object->metaObject()->method(senderSignalIndex());
        std::string line = std::string(signal.enclosingMetaObject()->className()) + "." + signal.name().toStdString();
        const QMetaObject* meta = object->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i)
            if (meta->property(i).notifySignalIndex() == senderSignalIndex()) {
                line += '=';
                line += meta->property(i).read(object).toString().toStdString();
                break;
            }
        m_lines[m_tags[object]].push_back(line);
    }

private:
    std::map<QObject*, std::string> m_tags;
    std::map<std::string, std::vector<std::string>> m_lines;
};

/// A command that makes its edit in one transaction and ends.
class EditCommand final : public Kv::Command {
public:
    EditCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context, std::function<void()> edit)
        : Kv::Command(definition, context)
        , m_edit(std::move(edit))
    {
    }

private:
    std::wstring onCommandTransactionName() const override { return L"Edit"; }
    void onExecute(Kr::Status&) override
    {
        beginTransaction(false);
        if (m_edit)
            m_edit();
        commitTransaction(false, false);
    }

    std::function<void()> m_edit;
};

class Fixture : public KvTest::HostTest {
protected:
    Fixture()
        : m_edits(L"EditDesign",
                  [this](Kv::CommandDefinition* definition, Kv::CommandContext* context) -> Kv::CommandBase* {
                      return new EditCommand(definition, context, std::exchange(m_nextEdit, {}));
                  })
    {
        static int argc = 1;
        static char name[] = "testdatamodel";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(argc, argv);
        catalog = std::make_unique<Pw::DataCatalog>();
    }
    ~Fixture() override
    {
        catalog.reset();
        deleteLaterNow();
    }

    Kr::Asset* asset() const { return design()->assets().front().get(); }
    Kv::EntityManager* manager() const { return host().activeSession()->entityManager(); }

    template <class T>
    Kr::StrongRef<T> make(Kr::Entity* parent = nullptr)
    {
        return Kr::Design::createEntity<T>(asset(), parent);
    }

    template <class Wrapper = Kv::EntityDM>
    Wrapper* wrap(Kr::Entity* entity)
    {
        return qobject_cast<Wrapper*>(
            Kv::EntityManager::createDataModel(Kr::PassiveRef<Kr::Entity>(entity), catalog.get()));
    }

    /// Runs the edit as a command that ends at once, which flushes the wrappers.
    void runEdit(std::function<void()> edit)
    {
        m_nextEdit = std::move(edit);
        run(L"Commands.Start EditDesign");
    }

    static void deleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    KvHost::Host& host() const { return const_cast<Fixture*>(this)->KvTest::HostTest::host(); }

    std::unique_ptr<Pw::DataCatalog> catalog;
    SignalLog log;

private:
    std::unique_ptr<QCoreApplication> m_app;
    KvTest::TestCommandDefinition m_edits;
    std::function<void()> m_nextEdit;
};

} // namespace DataModelTest
