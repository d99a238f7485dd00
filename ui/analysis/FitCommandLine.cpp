/*
 * Rebuilds a fit as the argument list of the command-line program and turns such a list into one
 * line for a shell. The session supplies the source, the shown fit's or else the next one's, and
 * its settings are appended option by option; those left at the command's defaults are mostly
 * omitted. Arguments stay separate and unquoted until ShellLine joins them, so a path with spaces
 * must not be quoted earlier.
 */
#include "ui/analysis/FitCommandLine.h"

#include "analysis/PeakFields.h"
#include "analysis/SettingNames.h"
#include "calc/TextToNumber.h"
#include "text/ShortestNumber.h"
#include "ui/analysis/ChoiceNames.h"

#include <QRegularExpression>

#include <cmath>

namespace vorn {

namespace {

QString Number(double value) {
    return QString::fromStdString(text::ShortestText(value));
}

QString Joined(const QStringList& parts) {
    return parts.join(QLatin1Char(','));
}

// A range's end as the command line takes it: empty for an open end.
QString End(double value) {
    return std::isfinite(value) ? Number(value) : QString();
}

} // namespace

// The shown fit's own source comes first, since the page's choices may have changed after it ran.
// The result is empty when neither source exists, or when the one chosen cannot be put as a
// command.
std::optional<QStringList> ShownFitCommand(const AnalysisSession& session) {
    if (session.ShownFitSource()) {
        return FitCommandArguments(*session.ShownFitSource());
    }
    const std::optional<AnalysisSession::FitSource> next = session.NextFitSource();
    return next ? FitCommandArguments(*next) : std::nullopt;
}

// A source with a non-empty record gives no command. Otherwise the heating rate and the area must
// both be set, as they are dereferenced without a test.
std::optional<QStringList> FitCommandArguments(const AnalysisSession::FitSource& source) {
    if (!source.record.empty()) {
        return std::nullopt;
    }
    const analysis::FitSettings& settings = source.settings;
    QStringList arguments{QStringLiteral("vorn-cli"), QStringLiteral("fit"), source.path};
    const analysis::ReadOptions& reading = source.reading;
    // The option takes both columns as a pair, so with only one of them set it is left out.
    if (reading.temperatureColumn && reading.valueColumn) {
        arguments
            << QStringLiteral("--columns")
            << QStringLiteral("%1,%2").arg(*reading.temperatureColumn).arg(*reading.valueColumn);
    }
    if (reading.celsius) {
        arguments << QStringLiteral("--celsius");
    }
    arguments << QStringLiteral("--beta") << Number(*settings.heatingRate)
              << QStringLiteral("--area") << Number(*settings.area) << QStringLiteral("--unit")
              << QString::fromLatin1(
                     analysis::NameOf(settings.unit.value_or(analysis::DefaultUnit)))
              << QStringLiteral("--sign") << QString::fromLatin1(analysis::NameOf(settings.sign));
    // The range as typed, in the file's temperatures (°C with --celsius).
    const QString from = source.rangeFrom.trimmed();
    const QString to = source.rangeTo.trimmed();
    if (!from.isEmpty() || !to.isEmpty()) {
        // Typed text is converted and written anew, so the command gets the program's number
        // format whatever way it was typed. A blank end stays blank: 300 with no upper end gives
        // "300,". The comma is joined in before the stream operator applies, which makes the range
        // one argument.
        const auto typed = [](const QString& text) {
            return text.isEmpty() ? QString() : Number(TextToNumber(text.toStdString()));
        };
        arguments << QStringLiteral("--range") << typed(from) + QLatin1Char(',') + typed(to);
    }
    arguments << QStringLiteral("--peaks")
              << QString::fromStdString(PeakCountName(settings.peakCount))
              << QStringLiteral("--background")
              << QString::fromStdString(BackgroundName(settings.background));
    // The order is a precedence: a list of kinetics per peak overrides the automatic choice, which
    // overrides a single given one. When none applies, as for Standard, the option is omitted and
    // the command's default holds.
    if (!settings.peakKinetics.empty()) {
        QStringList each;
        for (const analysis::Kinetics kinetics : settings.peakKinetics) {
            each << QString::fromLatin1(analysis::NameOf(kinetics));
        }
        arguments << QStringLiteral("--kinetics") << Joined(each);
    } else if (settings.automaticKinetics) {
        arguments << QStringLiteral("--kinetics") << QStringLiteral("auto");
    } else if (settings.kineticsGiven) {
        arguments << QStringLiteral("--kinetics")
                  << QString::fromLatin1(analysis::NameOf(settings.kinetics));
    }
    if (settings.robust) {
        arguments << QStringLiteral("--robust");
    }
    if (!settings.startTemperatures.empty()) {
        QStringList starts;
        for (const double t : settings.startTemperatures) {
            starts << Number(t);
        }
        arguments << QStringLiteral("--start") << Joined(starts);
    }
    // Each held value becomes peak:name=value, and all go comma-separated into a single argument.
    if (!settings.fixed.empty()) {
        QStringList fixed;
        for (const analysis::FixedParameter& f : settings.fixed) {
            fixed << QStringLiteral("%1:%2=%3")
                         .arg(f.peak)
                         .arg(QString::fromLatin1(analysis::HeldName(f.quantity)), Number(f.value));
        }
        arguments << QStringLiteral("--fix") << Joined(fixed);
    }
    // An infinite end is written as nothing, so a bound on peak 2 with only an upper end of 350
    // reads "2:name=..350", with the quantity's name in place of "name".
    if (!settings.bounds.empty()) {
        QStringList bounds;
        for (const analysis::ParameterBound& b : settings.bounds) {
            bounds << QStringLiteral("%1:%2=%3..%4")
                          .arg(b.peak)
                          .arg(QString::fromLatin1(analysis::HeldName(b.quantity)), End(b.lower),
                               End(b.upper));
        }
        arguments << QStringLiteral("--bounds") << Joined(bounds);
    }
    arguments << QStringLiteral("--format") << QStringLiteral("json");
    return arguments;
}

// Arguments made up wholly of the listed characters stay bare; others, such as a path with a space
// or a Japanese name, are put in single quotes. An empty argument does not match either and
// becomes '', which keeps its place in the line.
QString ShellLine(const QStringList& arguments) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=,+-]+$"));
    QStringList quoted;
    for (const QString& argument : arguments) {
        if (plain.match(argument).hasMatch()) {
            quoted << argument;
        } else {
            // Within single quotes nothing is special but the quote itself, which closes them,
            // is escaped, and opens them again.
            QString inner = argument;
            // For example, it's becomes 'it'\''s', which a POSIX shell reads back as the original
            // word.
            inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
            quoted << QLatin1Char('\'') + inner + QLatin1Char('\'');
        }
    }
    return quoted.join(QLatin1Char(' '));
}

} // namespace vorn
