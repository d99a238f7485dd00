/*
 * Turns an AnalysisSession into JSON bytes and fills a session from such a file. The writer takes
 * the session's fields and adds the paths with their record only when the kept record belongs to
 * the files now open. The reader works the other way round: it parses the whole file into locals
 * and hands them to the session only when nothing has failed. Both sides spell out the same keys,
 * so a key changed in one must change in the other.
 */
#include "ui/analysis/SessionFile.h"

#include "analysis/AnalysisError.h"
#include "analysis/SettingNames.h"
#include "text/FillMessage.h"
#include "ui/analysis/AnalysisSession.h"
#include "ui/analysis/RecordJson.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace vorn {

namespace {

using nlohmann::json;

constexpr const char* FormatKey = "vorn_session";
constexpr int FormatVersion = 1;
// The file's name.
constexpr const char* NotASession = "%s はセッションファイルとして読めません";
constexpr const char* SessionUnreadable = "セッションファイル %s を開けません";

} // namespace

std::string SessionFileBytes(const AnalysisSession& session) {
    json j;
    j[FormatKey] = FormatVersion;
    j["heating_rate"] = session.HeatingRateText().toStdString();
    j["area"] = session.AreaText().toStdString();
    j["unit"] = analysis::NameOf(session.Unit());
    const std::vector<KeptRecord> records = session.Records();
    // A first record with paths other than those open is left out, and then neither "paths" nor
    // "record" is written.
    if (!session.Paths().isEmpty() && !records.empty() &&
        records.front().paths == session.Paths()) {
        json paths = json::array();
        for (const QString& path : records.front().paths) {
            paths.push_back(path.toStdString());
        }
        j["paths"] = paths;
        j["record"] = RecordToJson(records.front().record, true);
    }
    return j.dump(2) + "\n";
}

void OpenSessionFile(AnalysisSession& session, const QString& path) {
    const std::string name = QFileInfo(path).fileName().toStdString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw analysis::EAnalysisError(text::FillAll(SessionUnreadable, {name}));
    }
    KeptRecord kept;
    QString heatingRate, area;
    std::optional<analysis::CurrentUnit> unit;
    // Bad JSON, a missing key, a value of the wrong type and another version all end in the same
    // NotASession error, with the session still untouched.
    try {
        const json j = json::parse(file.readAll().toStdString());
        if (j.at(FormatKey).get<int>() != FormatVersion) {
            throw std::invalid_argument("another version");
        }
        heatingRate = QString::fromStdString(j.at("heating_rate").get<std::string>());
        area = QString::fromStdString(j.at("area").get<std::string>());
        unit = analysis::ValueNamed<analysis::CurrentUnit>(j.at("unit").get<std::string>());
        if (j.contains("paths")) {
            for (const json& p : j.at("paths")) {
                kept.paths.append(QString::fromStdString(p.get<std::string>()));
            }
            kept.record = RecordFromJson(j.at("record"));
        }
    } catch (const std::exception&) {
        throw analysis::EAnalysisError(text::FillAll(NotASession, {name}));
    }
    session.SetHeatingRateText(heatingRate);
    session.SetAreaText(area);
    // An empty unit leaves the session's own choice in place.
    if (unit) {
        session.ChooseUnit(*unit);
    }
    // Outside the try, so what this throws keeps its own message. A file without "paths" passes a
    // kept record with no paths.
    session.OpenRecord(kept);
}

} // namespace vorn
