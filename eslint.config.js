// The lint of the JavaScript sources: ESLint's recommended rules, plus no
// shadowed names, strict equality, and bounds on a function's size and
// complexity. Run by scripts/test (npx eslint .).
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['build/**', 'node_modules/**', 'web/**'] },
  js.configs.recommended,
  {
    files: ['**/*.js', '**/*.mjs'],
    languageOptions: {
      ecmaVersion: 2024,
      sourceType: 'module',
      globals: { ...globals.node },
    },
    rules: {
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none', ignoreRestSiblings: true }],
      'no-shadow': 'error',
      eqeqeq: ['error', 'always', { null: 'ignore' }],
      // A variable set before a try and again in its catch reads plainly.
      'no-useless-assignment': 'off',
    },
  },
  // Functions a reader can hold in their head, in the program and its
  // tools; the few justified exceptions are marked where they stand. (Test
  // bodies read as lists of cases, and the tests keep verbatim copies of
  // earlier implementations as references.)
  {
    files: ['workbench/**/*.js', 'bench/**/*.mjs', 'tools/**/*.mjs'],
    rules: {
      'max-lines-per-function': ['error', { max: 120, skipBlankLines: true, skipComments: true }],
      complexity: ['error', 25],
    },
  },
  // The pages run in the browser.
  {
    files: ['workbench/**/*.js'],
    languageOptions: { globals: { ...globals.browser } },
  },
  // The end-to-end tests and benchmarks hand functions to the page.
  {
    files: ['tests/e2e/**/*.js', 'bench/**/*.mjs', 'tools/**/*.mjs'],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
  },
];
