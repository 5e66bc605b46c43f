#pragma once

#include <QString>

// The flags of the eBay sites, compiled into the library quarn_flag_resources
// as the resources ":/SITE_<site id>" (30 x 18 PNG pictures). Linking the
// library is enough: its resource objects go into the program with it, no
// Q_INIT_RESOURCE needed. eBay Motors (100) has no flag of its own.

// The resource path of the site's flag (":/SITE_77"), or an empty string when
// the site has none.
QString SiteFlagResource(int siteId);
