// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Morvel02 part writes or reads.
#ifndef MORVEL02_H
#define MORVEL02_H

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
sfr P2      = 0xA0;
sfr P3      = 0xB0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P0PU    = 0x85;
sfr P0OD    = 0x86;
sfr P0DB    = 0x88;
sfr P1IO    = 0x89;
sfr P1PU    = 0x8A;
sfr P1OD    = 0x8B;
sfr P1DB    = 0x8C;
sfr P2IO    = 0x8D;
sfr P2PU    = 0x8E;
sfr P2OD    = 0x8F;
sfr P2DB    = 0x91;
sfr PSR0    = 0x92;
sfr PSR2    = 0x93;
sfr SCCR    = 0x94;
sfr TS_CON  = 0x95;
sfr TS_MODE = 0x96;
sfr ADC_CH_SELH = 0x97;
sfr ADC_CH_SELL = 0x98;
sfr TS_CLK_CFG = 0x99;
sfr TRIM_A_OSC = 0x9A;
sfr IE1     = 0x9B;
sfr IE2     = 0x9C;
sfr BCCR    = 0x9D;
sfr EIEDGE  = 0x9E;
sfr EIPOLA  = 0x9F;
sfr EIBOTH  = 0xA1;
sfr EIFLAG  = 0xA2;
sfr EIENAB  = 0xA3;
sfr FCMR    = 0xA4;
sfr I2CSCLLR = 0xA5;
sfr I2CSCLHR = 0xA6;
sfr I2CSAR  = 0xA7;
sfr I2CSAR1 = 0xA9;
sfr I2CMR   = 0xAA;
sfr BODR    = 0xAB;
sfr T0CR    = 0xAC;
sfr T0CR1   = 0xAD;
sfr T0DRL   = 0xAE;
sfr T0DRH   = 0xAF;
sfr PWM0PRL = 0xB1;
sfr PWM0PRH = 0xB2;
sfr PWM0DRL = 0xB3;
sfr PWM0DRH = 0xB4;
sfr T1CR    = 0xB5;
sfr T1CR1   = 0xB6;
sfr T1DRL   = 0xB7;
sfr T1DRH   = 0xB8;
sfr PWM1PRL = 0xB9;
sfr PWM1PRH = 0xBA;
sfr PWM1DRL = 0xBB;
sfr PWM1DRH = 0xBC;
sfr UCTRL1  = 0xBD;
sfr UCTRL2  = 0xBE;
sfr UCTRL3  = 0xBF;
sfr UBAUD   = 0xC0;
sfr USTAT   = 0xC1;
sfr UDATA   = 0xC2;
sfr WDTR    = 0xC3;
sfr WDTMR   = 0xC4;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
