// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Morvel05 part writes or reads.
#ifndef MORVEL05_H
#define MORVEL05_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P0PU    = 0x85;
sfr P1IO    = 0x86;
sfr P1PU    = 0x88;
sfr PSR0    = 0x89;
sfr PSR1    = 0x8A;
sfr SCCR    = 0x8E;
sfr BCCR    = 0x8F;
sfr EIENAB  = 0x91;
sfr I2CSCLLR = 0x92;
sfr I2CSCLHR = 0x93;
sfr I2CSAR  = 0x94;
sfr I2CSAR1 = 0x95;
sfr I2CMR   = 0x96;
sfr T0CR    = 0x97;
sfr T0CR1   = 0x98;
sfr T0DRL   = 0x99;
sfr T0DRH   = 0x9A;
sfr PWM0PRL = 0x9B;
sfr PWM0PRH = 0x9C;
sfr PWM0DRL = 0x9D;
sfr PWM0DRH = 0x9E;
sfr WDTR    = 0x9F;
sfr WDTMR   = 0xA1;
sfr TS_CON  = 0xA2;
sfr TS_MODE = 0xA3;
sfr ADC_CH_SEL = 0xA4;
sfr TS_CLK_CFG = 0xA6;
sfr TRIM_A_OSC = 0xA7;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
