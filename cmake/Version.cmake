# The one place that holds the product version.
set(LUNAVERE_VERSION 1.3.0)
