/*
 * Builds the index of a device database copy by listing folders only: it finds the codes folder,
 * lists each brand's type folders and keeps each type's .csv files, dropping types and brands left
 * without any. SearchDevices filters a finished index by name, and ReadDeviceFile hands one file's
 * text to ImportDeviceCodes under the remote name its path gives.
 */
#include "core/devicedatabase.h"

#include "core/formats/devicecodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString CodesFolderName = QStringLiteral("codes");

QStringList sortedEntries(const QDir &dir, QDir::Filters filters, const QStringList &patterns = {})
{
    QStringList names = dir.entryList(patterns, filters | QDir::NoDotAndDotDot);
    // Case-insensitive order with a case-sensitive tie-break, so names that differ only in case
    // still sort one fixed way, e.g. "LG" before "Lg".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

std::vector<TDeviceType> indexBrand(const QDir &brand)
{
    std::vector<TDeviceType> types;
    for (const QString &typeName : sortedEntries(brand, QDir::Dirs)) {
        const QDir type(brand.filePath(typeName));
        TDeviceType t;
        t.Name = typeName;
        for (const QString &file : sortedEntries(type, QDir::Files, {QStringLiteral("*.csv")}))
            t.Files.push_back({QFileInfo(file).completeBaseName(), type.filePath(file)});
        if (!t.Files.empty())
            types.push_back(std::move(t));
    }
    return types;
}

} // namespace

size_t TDeviceIndex::FileCount() const
{
    size_t n = 0;
    for (const TDeviceBrand &b : Brands)
        for (const TDeviceType &t : b.Types)
            n += t.Files.size();
    return n;
}

TDeviceIndex IndexDeviceDatabase(const QString &folder)
{
    TDeviceIndex index;
    const QDir given(folder);
    if (!given.exists()) {
        index.Error = QCoreApplication::translate("DeviceDatabase", "文件夹 %1 不存在").arg(folder);
        return index;
    }
    QDir codes = given;
    // A folder holding a codes folder is the copy's own folder, a folder named codes is taken as
    // the codes folder itself, and any other folder is refused.
    if (given.exists(CodesFolderName) && QFileInfo(given.filePath(CodesFolderName)).isDir())
        codes = QDir(given.filePath(CodesFolderName));
    else if (given.dirName() != CodesFolderName) {
        index.Error = QCoreApplication::translate("DeviceDatabase", "%1 不是设备编码库：其中没有 codes 文件夹").arg(folder);
        return index;
    }
    index.CodesFolder = codes.absolutePath();
    for (const QString &brandName : sortedEntries(codes, QDir::Dirs)) {
        TDeviceBrand brand;
        brand.Name = brandName;
        brand.Types = indexBrand(QDir(codes.filePath(brandName)));
        if (!brand.Types.empty())
            index.Brands.push_back(std::move(brand));
    }
    // CodesFolder stays filled, but with no brands the error makes Ok() false.
    if (index.Brands.empty())
        index.Error = QCoreApplication::translate("DeviceDatabase", "%1 中没有设备文件（codes/品牌/类型/*.csv）").arg(index.CodesFolder);
    return index;
}

std::vector<TDeviceBrand> SearchDevices(const std::vector<TDeviceBrand> &brands, const QString &text)
{
    const QString wanted = text.trimmed();
    // Text that is blank once trimmed filters nothing.
    if (wanted.isEmpty())
        return brands;
    std::vector<TDeviceBrand> found;
    for (const TDeviceBrand &b : brands) {
        // A brand whose name matches keeps all its types, even those whose names do not.
        if (b.Name.contains(wanted, Qt::CaseInsensitive)) {
            found.push_back(b);
            continue;
        }
        // Otherwise a copy holding only the matching types; a brand with none is dropped.
        TDeviceBrand some{b.Name, {}};
        for (const TDeviceType &t : b.Types)
            if (t.Name.contains(wanted, Qt::CaseInsensitive))
                some.Types.push_back(t);
        if (!some.Types.empty())
            found.push_back(std::move(some));
    }
    return found;
}

TImport ReadDeviceFile(const QString &path)
{
    TImport in;
    const std::optional<QByteArray> text = ReadCodeFile(path, in.Error);
    if (!text)
        return in;
    in = ImportDeviceCodes(*text, DeviceRemoteName(path));
    // The path goes before the reason so the message says which file failed.
    if (!in.Ok())
        in.Error = QStringLiteral("%1 %2").arg(path, in.Error);
    return in;
}
