/*
 * Turns catalog text into lists of providers, internal ids and entries, writes those lists back as
 * text, and links the entries into a map of resource locations. Reading has two paths: an event
 * handler fills the lists directly while the text is scanned, and if it stops or ends incomplete,
 * the text is parsed again into a tree that is checked member by member and raises the precise
 * error. Indexes between the lists are not checked while reading; that happens when the locator is
 * built, which also orders the entries by their dependencies.
 */
#include "platform/engine/addressables/ContentCatalogData.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Json.h"

namespace Engine::AddressableAssets {

namespace Json = Runtime::Json;

namespace {

// Returns a reference into `obj`, so the result lasts only as long as the tree it came from.
const Json::Value& Require(const Json::Value& obj, std::string_view key) {
    const auto* v = obj.Find(key);
    if (!v) {
        throw Runtime::FormatException("The catalog lacks \"" + std::string(key) + "\"");
    }
    return *v;
}

// A missing member and an explicit null both read as empty; a value of another kind goes to
// AsString, with the key to name it.
std::string OptionalString(const Json::Value& obj, std::string_view key) {
    const auto* v = obj.Find(key);
    return v && !v->IsNull() ? v->AsString(key) : std::string();
}

// A whole number of bytes; a negative, fractional or out-of-range number is a catalog error, so
// no value reaches the integer conversion that it cannot survive.
std::int64_t ByteCount(double value, std::string_view key) {
    // The largest 64-bit integer has no exact double and rounds up to 2^63, so the bound is 2^63
    // itself and the comparison is strict.
    constexpr double kBeyond = 9223372036854775808.0; // 2^63
    // The range test comes first because converting an out-of-range double to an integer is
    // undefined; written as a negated condition, it also turns NaN away. The round trip then finds
    // fractions: 0.5 converts to 0, and 0 differs from 0.5.
    if (!(value >= 0 && value < kBeyond) || value != static_cast<double>(static_cast<std::int64_t>(value))) {
        throw Runtime::FormatException(std::string(key) +
                                       " must be a whole number of bytes from 0 to 2^63 - 1");
    }
    return static_cast<std::int64_t>(value);
}

// A whole number in the int range, as Json::Value::AsInt takes it.
bool WholeInt(double d, int& out) {
    // NaN differs from its own floor and infinity exceeds the bounds, so neither reaches the cast.
    // 2.5 is refused because its floor is 2.
    if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) {
        return false;
    }
    out = static_cast<int>(d);
    return true;
}

// Reads a catalog straight from the reader's events into its lists, without a tree of the whole
// text (for a catalog of thousands of assets, most of its reading time). It takes only text whose
// reading cannot be in doubt: the known members each at most once and of their own kinds, the
// required ones present. At anything else it stops, and the catalog is read from a tree instead,
// which gives the same result or the refusal for the first fault.
class CatalogEvents final : public Json::EventHandler {
public:
    explicit CatalogEvents(ContentCatalogData& out) : out_(out) {}

    bool Complete() const { return complete_; }

    bool Null() override {
        // One test with two outcomes: a bare scalar as the whole text stops the reading, while a
        // skipped value lets it go on. The empty check must come first, since SkipScalar looks at
        // the top frame.
        if (frames_.empty() || SkipScalar()) {
            return !frames_.empty();
        }
        // Null is accepted just where the tree reading takes it too: the members read through
        // OptionalString, and an entry's m_Data. For a required member it stops the reading, so
        // that the tree reports the fault.
        switch (Take()) {
        case Slot::LocatorId:
        case Slot::ProviderId:
        case Slot::ProviderData:
        case Slot::BundleName:
        case Slot::Hash:
            return true; // read as empty
        case Slot::Data:
            return true; // no bundle options
        default:
            return false;
        }
    }

    // No known member holds a boolean, so one is accepted only where it is passed over.
    bool Bool(bool) override { return !frames_.empty() && SkipScalar(); }

    bool Number(double d) override {
        if (frames_.empty() || SkipScalar()) {
            return !frames_.empty();
        }
        int whole = 0;
        // Array elements have no key before them and thus no slot, so the enclosing frame says
        // what the number means.
        if (Top() == In::Dependencies) {
            if (!WholeInt(d, whole)) {
                return false;
            }
            out_.Entries.back().Dependencies.push_back(whole);
            return true;
        }
        switch (Take()) {
        case Slot::InternalId:
            if (!WholeInt(d, whole)) {
                return false;
            }
            out_.Entries.back().InternalId = whole;
            return true;
        case Slot::Crc:
            // Checked before the cast, since converting a double outside the 32-bit range is
            // undefined.
            if (!(d >= 0 && d <= 4294967295.0)) {
                return false;
            }
            Options().Crc = static_cast<std::uint32_t>(d);
            return true;
        case Slot::BundleSize:
            // The same rule as ByteCount, but a bad value returns false instead of throwing; the
            // tree reading then raises the error.
            if (!(d >= 0 && d < 9223372036854775808.0) ||
                d != static_cast<double>(static_cast<std::int64_t>(d))) {
                return false;
            }
            Options().BundleSize = static_cast<std::int64_t>(d);
            return true;
        case Slot::Timeout:
            return WholeInt(d, Options().Timeout);
        case Slot::RetryCount:
            return WholeInt(d, Options().RetryCount);
        default:
            return false;
        }
    }

    bool String(std::string_view text) override {
        if (frames_.empty() || SkipScalar()) {
            return !frames_.empty();
        }
        // Strings inside m_InternalIds and m_Keys are told by their frame; inside an object the
        // pending slot decides. A string directly in a list of objects or among the dependencies
        // stops the reading.
        switch (Top()) {
        case In::InternalIds:
            out_.InternalIds.emplace_back(text);
            return true;
        case In::Keys:
            out_.Entries.back().Keys.emplace_back(text);
            return true;
        case In::Root:
        case In::Provider:
        case In::Entry:
        case In::Data:
            break;
        default:
            return false;
        }
        switch (Take()) {
        case Slot::LocatorId:
            out_.LocatorId = text;
            return true;
        case Slot::ProviderId:
            out_.ResourceProviderData.back().Id = text;
            return true;
        case Slot::ObjectType:
            out_.ResourceProviderData.back().ObjectType = text;
            return true;
        case Slot::ProviderData:
            out_.ResourceProviderData.back().Data = text;
            return true;
        case Slot::Provider:
            out_.Entries.back().Provider = text;
            return true;
        case Slot::ResourceType:
            out_.Entries.back().ResourceType = text;
            return true;
        case Slot::BundleName:
            Options().BundleName = text;
            return true;
        case Slot::Hash:
            Options().Hash = text;
            return true;
        default:
            return false;
        }
    }

    bool Key(std::string_view name) override {
        // A member's position in its table is its bit in Frame::seen, and EndObject tests those
        // bits with fixed masks. Reordering a table or inserting a member means changing the masks
        // with it.
        static constexpr std::pair<std::string_view, Slot> kRoot[] = {
            {"m_LocatorId", Slot::LocatorId},
            {"m_ResourceProviderData", Slot::Providers},
            {"m_InternalIds", Slot::InternalIds},
            {"m_Entries", Slot::Entries}};
        // m_Data appears here and in the entry table with different slots: a provider's is a
        // string, an entry's is an object of bundle options.
        static constexpr std::pair<std::string_view, Slot> kProvider[] = {
            {"m_Id", Slot::ProviderId}, {"m_ObjectType", Slot::ObjectType}, {"m_Data", Slot::ProviderData}};
        static constexpr std::pair<std::string_view, Slot> kEntry[] = {{"m_Keys", Slot::Keys},
                                                                       {"m_InternalId", Slot::InternalId},
                                                                       {"m_Provider", Slot::Provider},
                                                                       {"m_ResourceType", Slot::ResourceType},
                                                                       {"m_Dependencies", Slot::Dependencies},
                                                                       {"m_Data", Slot::Data}};
        static constexpr std::pair<std::string_view, Slot> kData[] = {{"m_BundleName", Slot::BundleName},
                                                                      {"m_Hash", Slot::Hash},
                                                                      {"m_Crc", Slot::Crc},
                                                                      {"m_BundleSize", Slot::BundleSize},
                                                                      {"m_Timeout", Slot::Timeout},
                                                                      {"m_RetryCount", Slot::RetryCount}};
        auto find = [&](const auto& members) {
            for (std::size_t i = 0; i < std::size(members); ++i) {
                if (members[i].first == name) {
                    // For example, m_InternalIds is at index 2 of the root table, so it sets bit
                    // 0b100. The 32-bit mask allows for at most 32 members in a table.
                    const std::uint32_t bit = 1u << i;
                    if (frames_.back().seen & bit) {
                        return false; // a second one: the tree reading decides
                    }
                    frames_.back().seen |= bit;
                    slot_ = members[i].second;
                    return true;
                }
            }
            // Unknown members are not marked as seen, so they may repeat; their values are passed
            // over whatever their kind.
            slot_ = Slot::Unknown;
            return true;
        };
        switch (Top()) {
        case In::Root:
            return find(kRoot);
        case In::Provider:
            return find(kProvider);
        case In::Entry:
            return find(kEntry);
        case In::Data:
            return find(kData);
        default:
            return true; // inside a value of no meaning
        }
    }

    bool StartObject() override {
        if (frames_.empty()) {
            return Push(In::Root);
        }
        switch (Top()) {
        case In::Skip:
            return Push(In::Skip);
        case In::Providers:
            // The element is appended when its object opens, so that the members that follow can
            // write to back(). If the object proves incomplete, the whole catalog is dropped, not
            // just this element.
            out_.ResourceProviderData.emplace_back();
            return Push(In::Provider);
        case In::Entries:
            out_.Entries.emplace_back();
            return Push(In::Entry);
        default:
            break;
        }
        switch (Take()) {
        // Everything below an unknown member gets Skip frames, one for each nested object or
        // array, so the closing events still match what was opened.
        case Slot::Unknown:
            return Push(In::Skip);
        case Slot::Data:
            // Created before the frame is pushed, because Options() dereferences it for each
            // member inside. An empty m_Data object thus gives default options, whereas null or no
            // m_Data gives none.
            out_.Entries.back().Data.emplace();
            return Push(In::Data);
        default:
            return false;
        }
    }

    bool EndObject() override {
        // Copied, because a reference to the top frame would dangle after the pop.
        const Frame frame = frames_.back();
        frames_.pop_back();
        switch (frame.in) {
        case In::Root:
            // m_ResourceProviderData, m_InternalIds and m_Entries are required.
            complete_ = (frame.seen & 0b1110u) == 0b1110u;
            return complete_;
        case In::Provider:
            return (frame.seen & 0b010u) != 0; // m_ObjectType
        case In::Entry:
            // The first four members of the entry table, bits 0 to 3. m_Dependencies (bit 4) and
            // m_Data (bit 5) may be missing: an entry that saw only bits 0, 1 and 3 gives 0b1011
            // and is refused.
            return (frame.seen & 0b1111u) == 0b1111u; // m_Keys to m_ResourceType
        default:
            return true;
        }
    }

    bool StartArray() override {
        if (frames_.empty()) {
            return false;
        }
        if (Top() == In::Skip) {
            return Push(In::Skip);
        }
        // A known member that is not a list, such as m_Provider, falls to the default and stops
        // the reading, as does an array directly inside another known array, where no slot is
        // pending.
        switch (Take()) {
        case Slot::Unknown:
            return Push(In::Skip);
        case Slot::Providers:
            return Push(In::Providers);
        case Slot::InternalIds:
            return Push(In::InternalIds);
        case Slot::Entries:
            return Push(In::Entries);
        case Slot::Keys:
            return Push(In::Keys);
        case Slot::Dependencies:
            return Push(In::Dependencies);
        default:
            return false;
        }
    }

    bool EndArray() override {
        frames_.pop_back();
        return true;
    }

private:
    // Where the reading stands, and which member's value comes next.
    enum class In : std::uint8_t {
        Root,
        Providers,
        Provider,
        InternalIds,
        Entries,
        Entry,
        Keys,
        Dependencies,
        Data,
        Skip
    };
    // None means that no member awaits a value, Unknown that the awaited value is to be skipped.
    // Key sets the slot and the value that follows consumes it.
    enum class Slot : std::uint8_t {
        None,
        Unknown,
        LocatorId,
        Providers,
        InternalIds,
        Entries,
        ProviderId,
        ObjectType,
        ProviderData,
        Keys,
        InternalId,
        Provider,
        ResourceType,
        Dependencies,
        Data,
        BundleName,
        Hash,
        Crc,
        BundleSize,
        Timeout,
        RetryCount
    };
    struct Frame {
        In in;
        std::uint32_t seen = 0; // the known members met so far, by their place in the member tables
    };

    // Needs an open frame; callers test for an empty stack first where the text may not have
    // begun.
    In Top() const { return frames_.back().in; }
    bool Push(In in) {
        frames_.push_back(Frame{in});
        return true;
    }
    // Clears the slot while reading it, so one key serves one value and a later array element
    // cannot be mistaken for that member's value.
    Slot Take() { return std::exchange(slot_, Slot::None); }
    // A value of no meaning (inside one, or of an unknown member) is passed over.
    bool SkipScalar() {
        if (Top() == In::Skip) {
            return true;
        }
        if (slot_ == Slot::Unknown) {
            slot_ = Slot::None;
            return true;
        }
        return false;
    }
    // The options of the entry being read; its m_Data object is open.
    AssetBundleRequestOptions& Options() { return *out_.Entries.back().Data; }

    // Filled while reading, so a stopped reading leaves it partly filled; FromJson hands it out
    // only after Complete().
    ContentCatalogData& out_;
    // The open objects and arrays, outermost first; empty before the root opens and after it
    // closes.
    std::vector<Frame> frames_;
    Slot slot_ = Slot::None;
    // Set when the root object closes with its three required lists seen.
    bool complete_ = false;
};

// The catalog from a tree of the whole text, checking member by member in the catalog's order.
std::shared_ptr<ContentCatalogData> FromTree(std::string_view json) {
    // The elements visited below are references into this tree, so it has to live until the
    // catalog is filled.
    Json::Value root = Json::Parse(json);
    root.AsObject("the catalog");
    auto catalog = std::make_shared<ContentCatalogData>();
    catalog->LocatorId = OptionalString(root, "m_LocatorId");
    for (const auto& p : Require(root, "m_ResourceProviderData").AsArray("m_ResourceProviderData")) {
        p.AsObject("a provider entry");
        ObjectInitializationData data;
        data.Id = OptionalString(p, "m_Id");
        data.ObjectType = Require(p, "m_ObjectType").AsString("m_ObjectType");
        data.Data = OptionalString(p, "m_Data");
        catalog->ResourceProviderData.push_back(std::move(data));
    }
    for (const auto& id : Require(root, "m_InternalIds").AsArray("m_InternalIds")) {
        catalog->InternalIds.push_back(id.AsString("an internal id"));
    }
    for (const auto& e : Require(root, "m_Entries").AsArray("m_Entries")) {
        e.AsObject("an entry");
        ContentCatalogData::Entry entry;
        for (const auto& k : Require(e, "m_Keys").AsArray("m_Keys")) {
            entry.Keys.push_back(k.AsString("a key"));
        }
        entry.InternalId = Require(e, "m_InternalId").AsInt("m_InternalId");
        entry.Provider = Require(e, "m_Provider").AsString("m_Provider");
        entry.ResourceType = Require(e, "m_ResourceType").AsString("m_ResourceType");
        // May be missing, which leaves the list empty; when present it must be an array, so null
        // is not taken as empty here.
        if (const auto* deps = e.Find("m_Dependencies")) {
            for (const auto& d : deps->AsArray("m_Dependencies")) {
                entry.Dependencies.push_back(d.AsInt("a dependency"));
            }
        }
        if (const auto* data = e.Find("m_Data"); data && !data->IsNull()) {
            data->AsObject("m_Data");
            AssetBundleRequestOptions options;
            options.BundleName = OptionalString(*data, "m_BundleName");
            options.Hash = OptionalString(*data, "m_Hash");
            if (const auto* v = data->Find("m_Crc")) {
                double crc = v->AsNumber("m_Crc");
                // Has to precede the cast, which is undefined for a double outside the target's
                // range.
                if (crc < 0 || crc > 4294967295.0) {
                    throw Runtime::FormatException("m_Crc must be a 32-bit unsigned number");
                }
                options.Crc = static_cast<std::uint32_t>(crc);
            }
            if (const auto* v = data->Find("m_BundleSize")) {
                options.BundleSize = ByteCount(v->AsNumber("m_BundleSize"), "m_BundleSize");
            }
            if (const auto* v = data->Find("m_Timeout")) {
                options.Timeout = v->AsInt("m_Timeout");
            }
            if (const auto* v = data->Find("m_RetryCount")) {
                options.RetryCount = v->AsInt("m_RetryCount");
            }
            entry.Data = std::move(options);
        }
        catalog->Entries.push_back(std::move(entry));
    }
    return catalog;
}

} // namespace

std::shared_ptr<ContentCatalogData> ContentCatalogData::FromJson(std::string_view json) {
    // Used only if the event reading completes. FromTree starts with a catalog of its own, so
    // nothing from an abandoned reading is mixed in.
    auto catalog = std::make_shared<ContentCatalogData>();
    CatalogEvents events(*catalog);
    if (Json::ReadEvents(json, events) && events.Complete()) {
        return catalog;
    }
    return FromTree(json);
}

std::string ContentCatalogData::ToJson() const {
    Json::Array providers;
    for (const auto& p : ResourceProviderData) {
        providers.push_back(Json::Object{{"m_Id", p.Id}, {"m_ObjectType", p.ObjectType}, {"m_Data", p.Data}});
    }
    Json::Array ids(InternalIds.begin(), InternalIds.end());
    Json::Array entries;
    for (const auto& e : Entries) {
        Json::Object o;
        o.emplace_back("m_Keys", Json::Array(e.Keys.begin(), e.Keys.end()));
        o.emplace_back("m_InternalId", e.InternalId);
        o.emplace_back("m_Provider", e.Provider);
        o.emplace_back("m_ResourceType", e.ResourceType);
        o.emplace_back("m_Dependencies", Json::Array(e.Dependencies.begin(), e.Dependencies.end()));
        // Left out when the entry has no options, and a missing m_Data reads back as none, so the
        // difference from default options survives a round trip.
        if (e.Data) {
            o.emplace_back("m_Data", Json::Object{{"m_BundleName", e.Data->BundleName},
                                                  {"m_Hash", e.Data->Hash},
                                                  {"m_Crc", static_cast<double>(e.Data->Crc)},
                                                  {"m_BundleSize", static_cast<double>(e.Data->BundleSize)},
                                                  {"m_Timeout", e.Data->Timeout},
                                                  {"m_RetryCount", e.Data->RetryCount}});
        }
        entries.push_back(std::move(o));
    }
    Json::Object root{{"m_LocatorId", LocatorId},
                      {"m_ResourceProviderData", std::move(providers)},
                      {"m_InternalIds", std::move(ids)},
                      {"m_Entries", std::move(entries)}};
    return Json::Write(root, 1) + "\n";
}

std::shared_ptr<ResourceLocationMap> ContentCatalogData::CreateLocator(const std::string& locatorId) const {
    auto map = std::make_shared<ResourceLocationMap>(locatorId.empty() ? LocatorId : locatorId);
    std::vector<ResourceLocationPtr> made(Entries.size());
    std::vector<int> state(Entries.size(), 0); // 0 new, 1 being made, 2 made
    // Makes an entry's location after those it depends on, depth first, and remembers it. If entry
    // 0 depends on entry 2, then 2 is made during the call for 0, and the loop's later call for 2
    // returns the same object. The lambda receives itself as `self` because it cannot name itself
    // in its own body.
    auto make = [&](auto& self, int index) -> ResourceLocationPtr {
        if (index < 0 || static_cast<std::size_t>(index) >= Entries.size()) {
            throw Runtime::FormatException("A catalog dependency names entry " + std::to_string(index) +
                                           ", which does not exist");
        }
        auto i = static_cast<std::size_t>(index);
        if (state[i] == 2) {
            return made[i];
        }
        // Met again while its own dependencies are still being made, so the chain leads back here.
        // An entry 0 with dependencies [0] already ends here on the inner call.
        if (state[i] == 1) {
            throw Runtime::FormatException("The catalog's dependencies form a cycle at entry " +
                                           std::to_string(index));
        }
        // Must be set before the recursion below; otherwise a cycle would recurse without end.
        state[i] = 1;
        const auto& e = Entries[i];
        // Keys.front() below needs at least one key.
        if (e.Keys.empty()) {
            throw Runtime::FormatException("Catalog entry " + std::to_string(index) + " has no keys");
        }
        if (e.InternalId < 0 || static_cast<std::size_t>(e.InternalId) >= InternalIds.size()) {
            throw Runtime::FormatException("Catalog entry " + std::to_string(index) + " names internal id " +
                                           std::to_string(e.InternalId) + ", which does not exist");
        }
        std::vector<ResourceLocationPtr> deps;
        for (int d : e.Dependencies) {
            deps.push_back(self(self, d));
        }
        std::shared_ptr<const AssetBundleRequestOptions> data;
        if (e.Data) {
            // A copy owned by the location, so it does not depend on this catalog staying alive.
            data = std::make_shared<const AssetBundleRequestOptions>(*e.Data);
        }
        made[i] = std::make_shared<const ResourceLocation>(
            InternalIds[static_cast<std::size_t>(e.InternalId)], e.Provider, e.Keys.front(), e.ResourceType,
            std::move(deps), std::move(data));
        state[i] = 2;
        return made[i];
    };
    // Counts a key once for each entry that lists it, so with shared keys the sum is above the
    // number of distinct ones.
    std::size_t keys = 0;
    for (const auto& e : Entries) {
        keys += e.Keys.size();
    }
    map->Reserve(keys);
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        auto location = make(make, static_cast<int>(i));
        // Each of an entry's keys leads to the same location object, which is also the one its
        // dependents hold.
        for (const auto& key : Entries[i].Keys) {
            map->Add(key, location);
        }
    }
    return map;
}

} // namespace Engine::AddressableAssets
