// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// nlohmann/json support for the types the settings use: std::optional
// (none is null) and QString (UTF-8 text). The settings records' own
// encoders leave a none optional out instead of writing null.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace nlohmann {

template <typename T>
struct adl_serializer<std::optional<T>> {
    template <typename BasicJson>
    static void to_json(BasicJson& j, const std::optional<T>& value)
    {
        if (value)
            j = *value;
        else
            j = nullptr;
    }

    template <typename BasicJson>
    static void from_json(const BasicJson& j, std::optional<T>& value)
    {
        if (j.is_null())
            value.reset();
        else
            value = j.template get<T>();
    }
};

template <>
struct adl_serializer<QString> {
    template <typename BasicJson>
    static void to_json(BasicJson& j, const QString& value)
    {
        j = value.toStdString();
    }

    template <typename BasicJson>
    static void from_json(const BasicJson& j, QString& value)
    {
        value = QString::fromStdString(j.template get<std::string>());
    }
};

} // namespace nlohmann
