#pragma once

#include "host/Catalogue.h"
#include "host/LoadedModule.h"
#include "host/cli/Outputs.h"
#include "qrw/Persistent.h"

namespace StandIn::Cli {

/// "name" or "name:item,item,...": a new object of the module, and what is to be done to it. Raises Failure.
class Step {
public:
    /// Refuses all that can be refused before any audio is read.
    Step(Host& host, const LoadedModule& loaded, std::string_view text);

    std::string Name() const { return std::string(m_class.name); }
    const CatalogueClass& Class() const { return m_class; }
    IQRW_Persistent& Object() const { return *m_object; }

    /// Null when the object is of another kind.
    template <class I>
    Ref<I> As() const
    {
        Ref<I> wanted;
        wanted.Query(*m_object);
        return wanted;
    }

    /// In order. A filter that is to analyse must have its input by now.
    void ApplyItems(Outputs& outputs) const;
    /// The value that the object holds now.
    double Value(const CatalogueSetting& setting) const;
    /// The files of its save items, as written.
    std::vector<std::string> SavedFiles() const { return FilesOf(Item::Kind::Save); }
    /// The files of its load items, as written.
    std::vector<std::string> LoadedFiles() const { return FilesOf(Item::Kind::Load); }

private:
    struct Item {
        enum class Kind { Set, Load, Save, Analyze };

        Kind kind;
        std::string text; ///< The file's name, or else the whole item.
        const CatalogueSetting* setting = nullptr;
        std::vector<u8> value;
    };

    Item Parse(std::string_view text) const;
    std::vector<std::string> FilesOf(Item::Kind kind) const;
    void Set(const Item& item) const;
    /// Raises Failure for a value that the user gave and that the latest item changed.
    /// Whether the item's setting is enabled and writable, so that what the step does goes by it.
    bool InUse(const Item& item) const;
    /// Whether the step still holds the item's value.
    bool Holds(const Item& item) const;
    void CheckStillHeld(const std::vector<const Item*>& given, const Item& latest) const;
    /// Raises Failure for a setting that the step, as it is left, does not use.
    void CheckUsed(const CatalogueSetting& setting) const;
    /// " while Name is value", or nothing where no such setting is known.
    std::string Decider(std::string_view name) const;
    u32 TypeOf(const CatalogueSetting& setting) const;
    void Load(const std::string& path, const Outputs& outputs) const;
    void Save(PendingFile& file) const;

    Host& m_host;
    const CatalogueClass& m_class;
    Ref<IQRW_Persistent> m_object;
    std::vector<Item> m_items;
};

/// Refuses, before anything is written, a save item that would replace an input, the output or another save, and an
/// output that would replace a state that a step loads.
void CheckSavedFiles(const std::vector<const Step*>& steps, const std::vector<std::string>& inputs,
                     const std::string& output);

/// The shortest text that reads back as the same number.
std::string NumberText(double value);

} // namespace StandIn::Cli
