/*
 * Both directions go through Qt's QByteArray and hold the whole input and the whole result in
 * memory; an unopened file ends as an empty string.
 */
#include "Foundation/Data/Base64.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace Kr::Base64 {

std::string encodeFileBase64(const std::wstring& path)
{
    QFile file(QString::fromStdWString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toBase64().toStdString();
}

std::string fromBase64(const std::string& text)
{
    return QByteArray::fromBase64(QByteArray::fromStdString(text)).toStdString();
}

} // namespace Kr::Base64
