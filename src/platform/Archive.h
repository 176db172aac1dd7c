// The object archive of the portfolio file: little-endian primitives, counts, and object and class
// references numbered by one shared index sequence. Loading checks every count, length and index against
// the bytes that are there and fails with ArchiveError, never with a crash or a huge allocation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/DateTime.h"

namespace tw {

class Archive;

class ArchiveError : public std::runtime_error {
public:
    enum Cause {
        endOfFile,      // the data ended inside a record or a length ran past the end
        badFormat,      // a malformed tag, a wrong class where another is expected, a repeated claim
        badClass,       // a class name that no registered class carries
        badIndex,       // a reference to an index that was never assigned or cannot be referred to
        tooDeep,        // object references nested deeper than the archive allows
        badText,        // text stored as UTF-16 that does not convert
        stopped,        // the stop flag was set while loading
    };
    ArchiveError(Cause cause, const std::string& what) : std::runtime_error(what), m_cause(cause) {}
    Cause cause() const { return m_cause; }

private:
    Cause m_cause;
};

// Base of every class whose objects the archive writes and creates by class name.
class ArchiveObject {
public:
    virtual ~ArchiveObject() = default;
    virtual const char* ClassName() const = 0;
    virtual void Serialize(Archive& ar) = 0;
};

// Maps class names to factories; loading creates objects only of registered classes.
class ClassRegistry {
public:
    using Factory = std::function<std::unique_ptr<ArchiveObject>()>;
    void Register(const std::string& name, Factory factory) { m_factories[name] = std::move(factory); }
    const Factory* Find(std::string_view name) const {
        auto it = m_factories.find(std::string(name));
        return it == m_factories.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Factory> m_factories;
};

class Archive {
public:
    // The schema that every class record written by this program carries.
    static constexpr uint16_t kSchema = 22;
    // Object references may nest this deep while loading (an item whose link holds an item ...).
    static constexpr int kMaxDepth = 256;

    // A storing archive appends to `out`.
    static Archive ForStoring(std::vector<uint8_t>& out, const ClassRegistry& registry);
    // A loading archive reads `in`, which must outlive the archive.
    static Archive ForLoading(std::span<const uint8_t> in, const ClassRegistry& registry);

    Archive(Archive&&) noexcept;
    Archive& operator=(Archive&&) noexcept;
    ~Archive();

    bool IsStoring() const { return m_storing; }
    bool IsLoading() const { return !m_storing; }

    // Loading looks at `stop` before every record and fails with `stopped` once it is set, so a signal
    // ends a long load promptly. The flag must outlive the archive; nullptr never stops.
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

    // ---- primitives ----
    void WriteUInt8(uint8_t v);
    void WriteUInt16(uint16_t v);
    void WriteUInt32(uint32_t v);
    void WriteInt32(int32_t v);
    void WriteInt64(int64_t v);
    void WriteBool(bool v);            // one byte, 1 or 0
    void WriteDouble(double v);
    void WriteDateTime(const DateTime& v);  // 4-byte status, 8-byte day count
    void WriteText(std::string_view utf8);  // length prefix and Windows-1252 bytes
    void WriteCount(size_t n);              // 2 bytes, or 0xFFFF and 4 bytes

    uint8_t ReadUInt8();
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    int32_t ReadInt32();
    int64_t ReadInt64();
    bool ReadBool();  // any non-zero byte is true
    double ReadDouble();
    DateTime ReadDateTime();  // a status other than valid or null reads as invalid
    // Seconds since 1970-01-01 UTC as 4 bytes, or the marker 0x8000000A and 8 bytes; converted to
    // local time, status invalid when that fails.
    DateTime ReadOldDate();
    void WriteOldDate(const DateTime& v);  // for test fixtures of old schemas: the 8-byte form
    std::string ReadText();                // returned as UTF-8
    // A count; fails with endOfFile when `minBytesPerElement` (at least 1) times the count exceeds the
    // bytes left, so no caller sizes a container from a count the data cannot hold.
    size_t ReadCount(size_t minBytesPerElement = 2);

    size_t BytesLeft() const;

    // ---- objects, storing ----
    // A reference to `obj`: the null tag, the index of an object written earlier (found by address),
    // or a new object: its class reference, then its record through obj->Serialize.
    void WriteObject(const ArchiveObject* obj);
    // A new object that nothing refers to (a list element kept by value): class reference and record,
    // taking the next index without remembering the address.
    void WriteNewObject(const ArchiveObject& obj);

    // ---- objects, loading ----
    // Reads a reference to an object of class `expectedClass` (empty: any registered class).
    // Null gives nullptr; an earlier object gives that object; a new object is created through the
    // registry, mapped to its index before its record is read, and read by its Serialize.
    // The archive keeps every object it created until a caller claims it.
    ArchiveObject* ReadObject(std::string_view expectedClass);
    template <class T>
    T* ReadObjectAs(std::string_view expectedClass) {
        ArchiveObject* o = ReadObject(expectedClass);
        if (o == nullptr) return nullptr;
        T* t = dynamic_cast<T*>(o);
        if (t == nullptr) throw ArchiveError(ArchiveError::badFormat, "object of unexpected type");
        return t;
    }
    // Reads a new object of class `expectedClass` into `value` (a list element kept by value). Its index
    // is taken but cannot be referred to later. False for the null tag; a reference to an earlier object
    // fails with badIndex.
    bool ReadValueObject(std::string_view expectedClass, ArchiveObject& value);
    // Hands over ownership of an object this archive created; a second claim fails with badFormat.
    std::unique_ptr<ArchiveObject> Claim(ArchiveObject* obj);
    template <class T>
    std::unique_ptr<T> ClaimAs(T* obj) {
        std::unique_ptr<ArchiveObject> p = Claim(obj);
        return std::unique_ptr<T>(static_cast<T*>(p.release()));
    }
    // Objects created while loading that nobody claimed (links to items outside the list, say).
    std::vector<ArchiveObject*> Unclaimed() const;

    // Schema of the class record of the object whose record is being read (inside Serialize).
    uint16_t GetObjectSchema() const { return m_currentSchema; }

private:
    Archive(bool storing, const ClassRegistry& registry);

    // A reference tag as read: null, an earlier object, a new class record or an earlier class.
    struct Ref {
        enum Kind { kNull, kObject, kNewClass, kOldClass } kind;
        uint32_t index;  // object or class index for kObject and kOldClass
    };

    void Need(size_t n) const;
    void WriteBytes(const void* p, size_t n);
    void ReadBytes(void* p, size_t n);
    uint32_t TakeIndex();
    void WriteClassRef(const char* className);
    void WriteObjectIndex(uint32_t index);
    size_t ReadTextLength(bool& wide);
    Ref ReadRef();
    // The class slot of a class reference (reads a new class record); checks it against `expectedClass`.
    uint32_t ResolveClass(const Ref& ref, std::string_view expectedClass);
    // Reads the record of an object of class `classSlot` into `obj`, with that class's schema visible.
    void ReadRecord(uint32_t classSlot, ArchiveObject& obj);

    bool m_storing;
    const ClassRegistry* m_registry;

    // storing
    std::vector<uint8_t>* m_out = nullptr;
    std::unordered_map<const void*, uint32_t> m_storedObjects;
    std::unordered_map<std::string, uint32_t> m_storedClasses;
    // Lists repeat one class; the last class written is remembered to spare a map look-up per element.
    const char* m_lastClassName = nullptr;
    uint32_t m_lastClassIndex = 0;

    // loading
    std::span<const uint8_t> m_in;
    size_t m_pos = 0;
    struct LoadedClass {
        std::string name;
        uint16_t schema;
        const ClassRegistry::Factory* factory;
    };
    // One entry per index of the shared sequence (slot 0 unused): the kind in the top two bits, below
    // them the class slot (classes) or the position in m_loadedObjects (objects); values carry nothing.
    static constexpr uint32_t kEntryClass = 0u << 30;
    static constexpr uint32_t kEntryObject = 1u << 30;
    static constexpr uint32_t kEntryValue = 2u << 30;
    static constexpr uint32_t kEntryKindMask = 3u << 30;
    std::vector<uint32_t> m_entries;
    struct LoadedObject {
        ArchiveObject* object;
        uint32_t classSlot;
    };
    std::vector<LoadedObject> m_loadedObjects;
    std::vector<LoadedClass> m_loadedClasses;
    // Objects created and not yet claimed (claimed slots are empty). Claims usually take the object
    // created last; others are found through m_poolIndex, which is filled lazily up to m_poolMapped.
    std::vector<std::unique_ptr<ArchiveObject>> m_pool;
    std::unordered_map<const ArchiveObject*, size_t> m_poolIndex;
    size_t m_poolMapped = 0;
    int m_depth = 0;
    const std::atomic<bool>* m_stop = nullptr;

    uint32_t m_nextIndex = 1;  // both directions
    uint16_t m_currentSchema = kSchema;
};

}  // namespace tw
