/*
 * Holds a class's settings in a vector and routes each access by GUID to the stored accessors.
 * Most calls pass through WithSetting, which checks the owner and the key and contains exceptions.
 * The vector is read without a lock, which works only because declarations end before the object
 * is shared. Descriptors may change later, so they have a lock of their own.
 */
#include "framework/persist/SettingRegistry.h"

#include "framework/object/Errors.h"

#include <algorithm>

namespace QRWApiLib {

QRWCPP_SETTINGDATADESC InitSettingDescriptor(u32 type, const QRWCPP_SETTINGDATADESC* given, bool hasSetter, bool hasAux)
{
    // A descriptor of another type turns into zeros, and its type of 0 is what makes
    // RegisterSettingInfo refuse the declaration. An integer descriptor given for a double setting
    // ends that way.
    if (given)
        return given->type == type ? *given : QRWCPP_SETTINGDATADESC{};
    return {.type = type, .enabled = TRUE, .readOnly = !hasSetter, .hasAuxData = hasAux};
}

// One declared setting. Apart from the descriptor, its fields are read without a lock and must not
// change once the object is shared.
struct CQRWCPP_SettingRegistry::QRWCPP_SETTINGDATAMEMBER {
    GUID id;
    u32 valueSize;
    Accessors accessors;
    QRWCPP_SETTINGDATADESC descriptor; // The one field that changes, under m_descriptorSection.

    /// Bytes beyond the value are ignored.
    HRESULT CheckValue(const void* value, u32 size) const
    {
        if (!value)
            return E_POINTER;
        // An integer setting takes 4 bytes, so a size of 8 passes and a size of 2 is refused.
        return size < valueSize ? E_INVALIDARG : S_OK;
    }
};

// Both are defined here because the vector's element type is complete only in this file.
CQRWCPP_SettingRegistry::CQRWCPP_SettingRegistry() = default;
CQRWCPP_SettingRegistry::~CQRWCPP_SettingRegistry() = default;

// The pointer is good until the next declaration, which may move the vector's elements.
CQRWCPP_SettingRegistry::QRWCPP_SETTINGDATAMEMBER* CQRWCPP_SettingRegistry::Find(const GUID& id)
{
    const auto found = std::ranges::find(m_members, id, &QRWCPP_SETTINGDATAMEMBER::id);
    return found == m_members.end() ? nullptr : &*found;
}

template <class Work>
HRESULT CQRWCPP_SettingRegistry::WithSetting(const GUID* id, Work work)
{
    // The owner is checked first, since the accessors are called on it. Without one, even a null
    // or unknown key answers E_ACCESSDENIED.
    if (!m_owner)
        return E_ACCESSDENIED;
    if (!id)
        return E_POINTER;
    const QRWCPP_SETTINGDATAMEMBER* setting = Find(*id);
    return setting ? CatchExceptions([&] { return work(*setting); }) : E_INVALIDARG;
}

HRESULT CQRWCPP_SettingRegistry::RegisterSettingInfo(const GUID& id, u32 type, const QRWCPP_SETTINGDATADESC* descriptor,
                                                     Accessors&& accessors)
{
    const QRWCPP_SETTINGDATADESC checked =
        InitSettingDescriptor(type, descriptor, bool(accessors.setter), bool(accessors.aux));
    if (checked.type == 0)
        return E_INVALIDARG;
    return CatchExceptions([&] {
        // A known GUID is overwritten in place, so the order that NextKey follows does not change.
        QRWCPP_SETTINGDATAMEMBER* declared = Find(id);
        // Booleans and integers both take 4 bytes, and a double takes 8. The size checks of the
        // getter, setter and auxiliary calls rest on this number.
        const u32 valueSize = type == QRW_SETTINGTYPE_DOUBLE ? sizeof(double) : sizeof(i32);
        (declared ? *declared : m_members.emplace_back()) = {id, valueSize, std::move(accessors), checked};
        return S_OK;
    });
}

HRESULT CQRWCPP_SettingRegistry::GetSettingData(const GUID* id, void* buffer, u32 size, u32* needed)
{
    return WithSetting(id, [&](const QRWCPP_SETTINGDATAMEMBER& setting) {
        if (!setting.accessors.getter)
            return E_ACCESSDENIED;
        // The getter runs only if the whole value fits. Otherwise a caller with `needed` still
        // succeeds and learns the size: 4 bytes offered for a double give S_OK, 8 in `needed` and
        // an untouched buffer. Without `needed` that would go unnoticed, so it is an error.
        if (buffer && size >= setting.valueSize)
            QRW_RETURN_IF_FAILED(setting.accessors.getter(m_owner, buffer));
        else if (!needed)
            return E_INVALIDARG;
        if (needed)
            *needed = setting.valueSize;
        return S_OK;
    });
}

HRESULT CQRWCPP_SettingRegistry::SetSettingData(const GUID* id, const void* data, u32 size)
{
    return WithSetting(id, [&](const QRWCPP_SETTINGDATAMEMBER& setting) {
        if (!setting.accessors.setter)
            return E_ACCESSDENIED;
        QRW_RETURN_IF_FAILED(setting.CheckValue(data, size));
        // Other success codes of the setter, such as S_FALSE, are turned into S_OK.
        QRW_RETURN_IF_FAILED(setting.accessors.setter(m_owner, data));
        return S_OK;
    });
}

// Only numbers and booleans can be declared, so no known key names an object.
HRESULT CQRWCPP_SettingRegistry::GetSettingObject(const GUID* id, IUnknown**)
{
    // The lookup still runs, so an unknown key answers E_INVALIDARG and a known one
    // E_ACCESSDENIED.
    return WithSetting(id, [](const QRWCPP_SETTINGDATAMEMBER&) { return E_ACCESSDENIED; });
}

HRESULT CQRWCPP_SettingRegistry::SetSettingObject(const GUID* id, IUnknown*)
{
    // The null output does no harm, as GetSettingObject never writes to it.
    return GetSettingObject(id, nullptr);
}

HRESULT CQRWCPP_SettingRegistry::GetSettingDescriptor(const GUID* id, u8* persistent,
                                                      QRWCPP_SETTINGDATADESC* descriptor)
{
    return WithSetting(id, [&](const QRWCPP_SETTINGDATAMEMBER& setting) {
        // This follows the setter and not the descriptor's readOnly flag, so a setting shown as
        // read-only is still saved if it has a setter.
        if (persistent)
            *persistent = bool(setting.accessors.setter);
        // The lock spans the copy of the whole descriptor, so a caller cannot get half of an old
        // one and half of a new one.
        const CCriticalSectionLock lock(m_descriptorSection);
        if (descriptor)
            *descriptor = setting.descriptor;
        return S_OK;
    });
}

HRESULT CQRWCPP_SettingRegistry::GetSettingAuxData(const GUID* id, const void* value, u32 size, void* result)
{
    return WithSetting(id, [&](const QRWCPP_SETTINGDATAMEMBER& setting) {
        if (!setting.accessors.aux)
            return E_ACCESSDENIED;
        QRW_RETURN_IF_FAILED(setting.CheckValue(value, size));
        // Unlike in SetSettingData, the accessor's answer is passed on unchanged, success codes
        // included.
        return setting.accessors.aux(m_owner, value, result);
    });
}

HRESULT CQRWCPP_SettingRegistry::NextKey(KeyCursor& cursor, GUID* key)
{
    if (!key)
        return E_POINTER;
    // At the end the cursor stays where it is, so further calls keep answering E_FAIL.
    if (cursor.next >= m_members.size())
        return E_FAIL;
    *key = m_members[cursor.next++].id;
    return S_OK;
}

HRESULT CQRWCPP_SettingRegistry::SetSettingDescriptor(const GUID* id, const QRWCPP_SETTINGDATADESC* descriptor)
{
    if (!id || !descriptor)
        return E_POINTER;
    // The owner is not needed here, so a descriptor can be replaced before SetOwner is called.
    QRWCPP_SETTINGDATAMEMBER* setting = Find(*id);
    const CCriticalSectionLock lock(m_descriptorSection);
    // The type must stay the same because the value size was fixed from it at declaration, and
    // saving and loading choose the form of the entry by it.
    if (!setting || setting->descriptor.type != descriptor->type)
        return E_INVALIDARG;
    setting->descriptor = *descriptor;
    return S_OK;
}

} // namespace QRWApiLib
