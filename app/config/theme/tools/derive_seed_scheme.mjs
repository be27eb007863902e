// Prints the Material 3 tonal-spot scheme of the application's seed colour,
// light and dark, as the toolkit derives it. The values are kept as constants
// in color_scheme.cpp; run this again only when the seed changes:
//   npm install --prefix /tmp/mcu @material/material-color-utilities@0.2.7
//   cp derive_seed_scheme.mjs /tmp/mcu/ && node /tmp/mcu/derive_seed_scheme.mjs
import {Hct, SchemeTonalSpot, MaterialDynamicColors} from '@material/material-color-utilities';

const seed = 0xFF3727BF;
const roles = [
  'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer', 'primaryFixed', 'primaryFixedDim',
  'onPrimaryFixed', 'onPrimaryFixedVariant', 'secondary', 'onSecondary', 'secondaryContainer',
  'onSecondaryContainer', 'secondaryFixed', 'secondaryFixedDim', 'onSecondaryFixed', 'onSecondaryFixedVariant',
  'tertiary', 'onTertiary', 'tertiaryContainer', 'onTertiaryContainer', 'tertiaryFixed', 'tertiaryFixedDim',
  'onTertiaryFixed', 'onTertiaryFixedVariant', 'error', 'onError', 'errorContainer', 'onErrorContainer', 'surface',
  'onSurface', 'surfaceDim', 'surfaceBright', 'surfaceContainerLowest', 'surfaceContainerLow', 'surfaceContainer',
  'surfaceContainerHigh', 'surfaceContainerHighest', 'onSurfaceVariant', 'outline', 'outlineVariant', 'shadow',
  'scrim', 'inverseSurface', 'inverseOnSurface', 'inversePrimary', 'surfaceTint',
];
for (const dark of [false, true]) {
  const scheme = new SchemeTonalSpot(Hct.fromInt(seed), dark, 0.0);
  console.log(dark ? 'dark' : 'light');
  for (const role of roles) {
    const argb = MaterialDynamicColors[role].getArgb(scheme) >>> 0;
    console.log(`  ${role} = 0x${argb.toString(16).toUpperCase()};`);
  }
}
