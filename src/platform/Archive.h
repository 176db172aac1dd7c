// The object archive of the portfolio file: little-endian primitives, counts, and object and class
// references numbered by one shared index sequence. Loading checks every count, length and index against
// the bytes that are there and fails with ArchiveError, never with a crash or a huge allocation.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
class ArrivingBytes;

// Little-endian integers as the archive stores them; records of a fixed size encode with these directly.
template <class T>
T LoadLE(const uint8_t* p) {
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
    return v;
}

template <class T>
void StoreLE(uint8_t* p, T v) {
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A date-time as stored: the 4-byte status and the 8-byte day count.
inline constexpr size_t kDateTimeBytes = 12;

inline void EncodeDateTime(uint8_t* p, const DateTime& v) {
    StoreLE(p, static_cast<uint32_t>(v.GetStatus()));
    StoreLE(p + 4, std::bit_cast<uint64_t>(v.GetDays()));
}

// A stored status beyond the three the value type knows cannot be valid.
inline DateTime DecodeDateTime(const uint8_t* p) {
    const auto status = static_cast<int32_t>(LoadLE<uint32_t>(p));
    const double days = std::bit_cast<double>(LoadLE<uint64_t>(p + 4));
    const DateTime::Status s = status == DateTime::valid || status == DateTime::null
                                   ? static_cast<DateTime::Status>(status)
                                   : DateTime::invalid;
    return DateTime(days, s);
}

inline void EncodeDouble(uint8_t* p, double v) { StoreLE(p, std::bit_cast<uint64_t>(v)); }
inline double DecodeDouble(const uint8_t* p) { return std::bit_cast<double>(LoadLE<uint64_t>(p)); }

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

    // Loading: lets `release(n)` give back the memory of the first n bytes of the input, which the archive
    // has read and never reads again; called every few megabytes while long lists are read.
    void SetInputRelease(std::function<void(size_t)> release) { m_release = std::move(release); }
    // Loading from bytes that are still arriving (`arriving`, which must outlive the archive, holds the
    // input given to ForLoading): a read of bytes that have not arrived waits for them.
    void SetArrival(ArrivingBytes* arriving);
    // Loading: waits until arriving input is complete, and fails with badFormat when it is not whole (a
    // read error, an archive whose data is damaged); without arriving input, nothing. A reader calls it
    // once it has read all it needs, before it trusts what it read.
    void CheckInputWhole();

    // A record of a fixed size as one block: written as it stands, or the next `n` bytes of the input
    // (valid as long as the input is).
    void WriteRaw(std::span<const uint8_t> bytes) { WriteBytes(bytes.data(), bytes.size()); }
    const uint8_t* ReadRaw(size_t n) {
        Need(n);
        const uint8_t* p = m_in.data() + m_pos;
        m_pos += n;
        return p;
    }

    // ---- objects, storing ----
    // A reference to `obj`: the null tag, the index of an object written earlier (found by address),
    // or a new object: its class reference, then its record through obj->Serialize.
    void WriteObject(const ArchiveObject* obj);
    // A new object that nothing refers to (a list element kept by value): class reference and record,
    // taking the next index without remembering the address.
    void WriteNewObject(const ArchiveObject& obj);

    // `count` list elements kept by value, all of class `className`, starting at `element`: the bytes
    // WriteNewObject writes for each, produced in one pass. encode(element, at) fills the `recordSize`
    // bytes of one record at `at`.
    template <class It, class Encode>
    void WriteValueRun(const char* className, It element, size_t count, size_t recordSize, Encode encode) {
        if (count == 0) return;
        // The first element introduces its class or refers to it; the others repeat the short reference.
        WriteClassRef(className);
        TakeIndex();
        encode(*element, Extend(recordSize));
        ++element;
        const size_t rest = count - 1;
        if (rest == 0) return;
        uint8_t tag[6];
        const size_t tagSize = LastClassTag(tag);
        TakeIndices(rest);
        if (rest > (SIZE_MAX - m_out->size()) / (tagSize + recordSize))
            throw ArchiveError(ArchiveError::badFormat, "list too long for the archive");
        uint8_t* at = Extend(rest * (tagSize + recordSize));
        for (size_t i = 0; i < rest; ++i, ++element) {
            std::memcpy(at, tag, tagSize);
            encode(*element, at + tagSize);
            at += tagSize + recordSize;
        }
    }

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
    // Reads `count` list elements of class `expectedClass` kept by value into `list` (appended, null
    // entries skipped), with the result of ReadValueObject for each. An element that repeats the class
    // reference of a loaded element just before it is decoded straight from the input by
    // decode(at, element), which reads the `recordSize` bytes of its record at `at`.
    template <class List, class Decode>
    void ReadValueRun(std::string_view expectedClass, size_t count, size_t recordSize, List& list, Decode decode) {
        size_t done = 0;
        while (done < count) {
            list.emplace_back();
            const bool loaded = ReadValueObject(expectedClass, list.back());
            if (!loaded) list.pop_back();
            ++done;
            uint16_t tag = 0;
            if (!loaded || !ShortTagOfLastClass(tag)) continue;
            const size_t stride = 2 + recordSize;
            if (m_arrival != nullptr && (m_arrived - m_pos) / stride < count - done) RefreshArrived();
            const size_t fit = std::min(count - done, (m_arrived - m_pos) / stride);
            const uint8_t* p = m_in.data() + m_pos;
            size_t n = 0;
            for (; n < fit && LoadLE<uint16_t>(p) == tag; ++n, p += stride) {
                list.emplace_back();
                decode(p + 2, list.back());
            }
            TakeIndices(n);
            m_pos += n * stride;
            done += n;
            if (m_release && m_pos - m_released >= kReleaseStep) {
                m_released = m_pos;
                m_release(m_pos);
            }
        }
    }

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

    void Need(size_t n) {
        if (n > m_arrived - m_pos) NeedArriving(n);
    }
    // Waits for input that has not arrived yet; fails with endOfFile where there is none.
    void NeedArriving(size_t n);
    [[noreturn]] static void ThrowEndOfFile();
    void WriteBytes(const void* p, size_t n) {
        if (n != 0) std::memcpy(Extend(n), p, n);
    }
    // Grows the output by `n` bytes and returns where they go.
    uint8_t* Extend(size_t n) {
        const size_t at = m_out->size();
        m_out->resize(at + n);
        return m_out->data() + at;
    }
    void ReadBytes(void* p, size_t n);
    uint32_t TakeIndex();
    void TakeIndices(size_t n);
    void WriteClassRef(const char* className);
    // The reference to the class written last, as WriteClassRef writes it for an earlier class; its size.
    size_t LastClassTag(uint8_t (&tag)[6]) const;
    // The 2-byte reference to the class of the value object read last, when it has one.
    bool ShortTagOfLastClass(uint16_t& tag) const;
    // The entry of an index that refers to a class or an object, or nullptr.
    const uint32_t* FindEntry(uint32_t index) const;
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
    // The input up to here can be read without waiting.
    size_t m_arrived = 0;
    ArrivingBytes* m_arrival = nullptr;
    void RefreshArrived();
    static constexpr size_t kReleaseStep = size_t(4) << 20;
    std::function<void(size_t)> m_release;
    size_t m_released = 0;
    struct LoadedClass {
        std::string name;
        uint16_t schema;
        const ClassRegistry::Factory* factory;
    };
    // The indices of the shared sequence that can be referred to, in ascending order, each with its entry:
    // the kind in the top two bits, below them the class slot (classes) or the position in
    // m_loadedObjects (objects). Values kept by value take indices without entries, so that a list of a
    // million quotations costs nothing here.
    static constexpr uint32_t kEntryClass = 0u << 30;
    static constexpr uint32_t kEntryObject = 1u << 30;
    static constexpr uint32_t kEntryKindMask = 3u << 30;
    std::vector<std::pair<uint32_t, uint32_t>> m_entries;
    // The index of the class that the value object read last referred to (0: none), and of the class
    // resolved last.
    uint32_t m_lastValueClassIndex = 0;
    uint32_t m_lastResolvedClassIndex = 0;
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
