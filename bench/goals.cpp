/*
 * Checks a value against a goal's limit and formats its title and PASS or FAIL line.
 */
#include "goals.h"

#include <cstdio>

bool Goal::met(double value) const
{
    switch (relation) {
    case Below:
        return value < limit;
    case AtMost:
        return value <= limit;
    case AtLeast:
        return value >= limit;
    }
    // Reached only for a relation outside the enum.
    return false;
}

std::string Goal::title() const
{
    // Indexed by Relation: keep the order Below, AtMost, AtLeast.
    static const char *const relations[] = {"<", "<=", ">="};
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "%s %s %g%s", what, relations[relation], limit, unit);
    return buffer;
}

std::string Goal::verdict(bool isMet, const std::string &subject, const std::string &figures) const
{
    return std::string(isMet ? "PASS" : "FAIL") + "  " + (subject.empty() ? "" : subject + " ")
        + title() + ":" + figures;
}
